/*
 * Turns expression values and search text into a tag's key bytes and compares them. CdxEncodeKey
 * builds record keys and CdxSearchKey builds seek and range keys. Both reduce every key type to
 * blank-padded text or one of two order-preserving binary forms, written by the same number and
 * integer writers. A search key therefore compares with stored keys by plain memcmp, and
 * CdxCompareEntry lets the record number settle ties.
 */
#include "engine/index/CdxKey.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/text/DbfDate.h"
#include "engine/base/Exception.h"

void CdxEncodeNumber(double value, char* out) {
    // -0 compares equal to 0, so it is replaced by +0; its own bits would encode just below the
    // key of 0.
    if (value == 0) value = 0;  // -0 and 0 are one key
    uint64_t bits = std::bit_cast<uint64_t>(value);
    // Worked: 1.0 (0x3FF0000000000000) becomes 0xBFF0000000000000, and -1.0 (0xBFF0000000000000)
    // inverted becomes 0x400FFFFFFFFFFFFF, which is below it as bytes. A larger negative magnitude
    // has larger raw bits, so inverting makes its key smaller.
    if (bits & 0x8000000000000000ull) {
        bits = ~bits;
    } else {
        bits |= 0x8000000000000000ull;
    }
    // The low byte goes last, so memcmp meets the most significant byte first.
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
}

double CdxDecodeNumber(const char* key) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<unsigned char>(key[i]);
    // A set top bit marks a value encoded from zero or above; otherwise every bit was inverted,
    // and inverting again restores them.
    if (bits & 0x8000000000000000ull) {
        bits &= ~0x8000000000000000ull;
    } else {
        bits = ~bits;
    }
    return std::bit_cast<double>(bits);
}

void CdxEncodeInteger(double value, char* out) {
    // Rounds in the current rounding mode (ties to even by default: 2.5 gives 2); values outside
    // the int32 range are clamped to its ends before the cast.
    const double rounded = std::nearbyint(value);
    const int32_t v = rounded >= 2147483647.0    ? INT32_MAX
                      : rounded <= -2147483648.0 ? INT32_MIN
                                                 : static_cast<int32_t>(rounded);
    // Flipping the sign bit maps INT32_MIN to 0, -1 to 0x7FFFFFFF and 0 to 0x80000000, so unsigned
    // byte order follows signed order.
    const uint32_t bits = static_cast<uint32_t>(v) ^ 0x80000000u;
    out[0] = static_cast<char>(bits >> 24);
    out[1] = static_cast<char>(bits >> 16);
    out[2] = static_cast<char>(bits >> 8);
    out[3] = static_cast<char>(bits);
}

int32_t CdxDecodeInteger(const char* key) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | static_cast<unsigned char>(key[i]);
    return static_cast<int32_t>(bits ^ 0x80000000u);
}

double CdxDecodeBinaryKey(const char* key, char keyType) {
    return keyType == 'I' ? CdxDecodeInteger(key) : CdxDecodeNumber(key);
}

namespace {

[[noreturn]] void Mismatch() {
    throw EDbfError("Variant types mismatch for compare");
}

// Worked: "ABCDEF" with keyLength 4 gives "ABCD", and "AB" gives "AB" followed by two blanks.
void PutText(std::string_view text, int keyLength, std::string& out) {
    const size_t n = std::min(text.size(), static_cast<size_t>(keyLength));
    out.assign(text.data(), n);
    out.resize(static_cast<size_t>(keyLength), ' ');
}

// The key is zero-filled first, so bytes past the number's eight are the binary pad byte, and a
// key shorter than eight keeps only the leading bytes.
void PutNumber(double value, int keyLength, std::string& out) {
    out.assign(static_cast<size_t>(keyLength), '\0');
    char bytes[8];
    CdxEncodeNumber(value, bytes);
    std::memcpy(out.data(), bytes, std::min(8, keyLength));
}

void PutInteger(double value, int keyLength, std::string& out) {
    out.assign(static_cast<size_t>(keyLength), '\0');
    char bytes[4];
    CdxEncodeInteger(value, bytes);
    std::memcpy(out.data(), bytes, std::min(4, keyLength));
}

// A number for a binary key type: integer keys take the integer form.
void PutBinary(double value, char keyType, int keyLength, std::string& out) {
    if (keyType == 'I') {
        PutInteger(value, keyLength, out);
    } else {
        PutNumber(value, keyLength, out);
    }
}

// "yyyymmdd" or a short date, optionally followed by a blank or "T" and
// "hh:mm[:ss]": the day number with the time as fraction; 0 when unreadable.
double ParseDateTime(std::string_view text) {
    size_t split = text.find_first_of(" T");
    std::string_view datePart = text.substr(0, split);
    int32_t julian = 0;
    if (!TDbfDate::FromDtos(datePart, julian) && !TDbfDate::FromShortDate(datePart, julian))
        return 0;
    double seconds = 0;
    if (split != std::string_view::npos) {
        std::string_view time = text.substr(split + 1);
        while (!time.empty() && time.front() == ' ') time.remove_prefix(1);
        int parts[3] = {0, 0, 0};
        // Reads up to three numbers, each optionally followed by a colon; a part that is no number
        // makes the whole text unreadable. Worked: "12:30" gives 12*3600 + 30*60 = 45000 seconds,
        // about 0.52 of a day.
        for (int i = 0; i < 3 && !time.empty(); ++i) {
            const auto r = std::from_chars(time.data(), time.data() + time.size(), parts[i]);
            if (r.ec != std::errc()) return 0;
            time.remove_prefix(static_cast<size_t>(r.ptr - time.data()));
            if (!time.empty() && time.front() == ':') time.remove_prefix(1);
        }
        seconds = parts[0] * 3600.0 + parts[1] * 60.0 + parts[2];
    }
    return julian + seconds / 86400.0;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
}

}  // namespace

void CdxEncodeKey(const TKeyVariant& value, char keyType, int keyLength, std::string& out) {
    // The flag takes a byte of its own. The value is encoded into keyLength - 1 bytes with the
    // flag cleared, so the recursion takes the plain path, and then 0x00 or 0x80 goes in front.
    // Nulls are pad bytes behind 0x00, so they sort before every value. With keyLength 1 or less
    // the flag is ignored.
    if (value.nullFlag >= 0 && keyLength > 1) {
        TKeyVariant plain = value;
        plain.nullFlag = -1;
        if (value.nullFlag == 0) plain.kind = TKeyVariant::Kind::Empty;
        CdxEncodeKey(plain, keyType, keyLength - 1, out);
        out.insert(out.begin(), value.nullFlag == 0 ? kCdxNull : kCdxNotNull);
        return;
    }
    // 'L' and any other unlisted type become 'C', so a boolean key is the text "T" or "F".
    keyType = CdxStoredKeyType(keyType);
    switch (value.kind) {
        case TKeyVariant::Kind::Empty:
            out.assign(static_cast<size_t>(keyLength), CdxPadByte(keyType));
            return;
        case TKeyVariant::Kind::Text:
            if (keyType != 'C') Mismatch();
            PutText(value.text, keyLength, out);
            return;
        case TKeyVariant::Kind::Boolean:
            if (keyType != 'C') Mismatch();
            PutText(value.boolean ? "T" : "F", keyLength, out);
            return;
        // Every numeric kind needs a binary key type; an 'I' tag rounds the number to an integer.
        case TKeyVariant::Kind::Number:
        case TKeyVariant::Kind::Integer:
        case TKeyVariant::Kind::DateTime:
            if (keyType == 'C') Mismatch();
            PutBinary(value.number, keyType, keyLength, out);
            return;
        case TKeyVariant::Kind::Date:
            if (keyType == 'C') Mismatch();
            PutBinary(static_cast<double>(value.date), keyType, keyLength, out);
            return;
    }
}

std::string CdxSearchKey(std::string_view text, char keyType, int keyLength) {
    keyType = CdxStoredKeyType(keyType);
    std::string key;
    // "AB  " searches as "AB" and so matches every key beginning with it; leading blanks stay.
    if (keyType == 'C') {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
        key.assign(text.substr(0, static_cast<size_t>(keyLength)));
        return key;
    }
    const std::string_view trimmed = TrimBlanks(text);
    double number = 0;
    if (keyType == 'T') {
        double days = ParseDateTime(trimmed);
        // ParseDateTime gives 0 for unreadable text. The text is then read as a bare number of
        // days, and anything short of a whole-text parse leaves 0.
        if (days == 0) {
            // A number of days as typed.
            const auto r = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), days);
            if (r.ec != std::errc() || r.ptr != trimmed.data() + trimmed.size()) days = 0;
        }
        PutNumber(days, keyLength, key);
        return key;
    }
    if (keyType == 'N' || keyType == 'I') {
        std::string_view digits = trimmed;
        // std::from_chars refuses a leading '+', so it is removed here; any text left after the
        // number gives 0.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) number = 0;
    } else {
        int32_t julian = 0;
        if (!TDbfDate::FromDtos(trimmed, julian) && !TDbfDate::FromShortDate(trimmed, julian)) {
            julian = 0;
        }
        number = julian;
    }
    PutBinary(number, keyType, keyLength, key);
    return key;
}

int CdxComparePrefix(const char* key, std::string_view search) {
    if (search.empty()) return 0;
    return std::memcmp(key, search.data(), search.size());
}

int CdxCompareFull(const char* key, int keyLength, char pad, std::string_view search) {
    const int c = CdxComparePrefix(key, search);
    if (c != 0) return c;
    // Worked, keyLength 4 with a blank pad: key "ABC " against "AB" meets 'C' and returns 1;
    // against "ABC" only the blank is left, and it returns 0.
    for (size_t i = search.size(); i < static_cast<size_t>(keyLength); ++i) {
        if (key[i] != pad) return 1;
    }
    return 0;
}

int CdxCompareEntry(const char* keyA, uint32_t recA, const char* keyB, uint32_t recB,
                    int keyLength) {
    const int c = std::memcmp(keyA, keyB, static_cast<size_t>(keyLength));
    if (c != 0) return c;
    return recA < recB ? -1 : (recA > recB ? 1 : 0);
}
