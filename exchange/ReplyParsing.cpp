/*
 * Turns the exchange script's text replies into values. ParseFileInfoReply splits a reply at its
 * first ';' into a size, with blanks removed, and a time read by ParseServerTime. ParseFolderList
 * splits at ':' and converts each name from Windows-1251 to UTF-8, and ParseByteCount reads a
 * single integer. Text parts are trimmed with TrimText, and the small scanners ReadNumber and
 * Expect advance one shared position, so a parser fails at the first character out of place.
 */
#include "exchange/ReplyParsing.h"

#include <charconv>

#include "common/Exceptions.h"
#include "engine/text/CodePages.h"

namespace {

// Every byte up to 0x20 counts as trimmable, so tabs, CR and LF go along with spaces; the cast
// keeps bytes above 0x7F from reading as negative, so they stay.
bool IsTrimmed(char ch) {
    return static_cast<unsigned char>(ch) <= 0x20;
}

// Reads an unsigned decimal field of 1..maxDigits digits at `at`.
bool ReadNumber(std::string_view text, size_t& at, size_t maxDigits, int& value) {
    // At most maxDigits digits are taken: "123" with maxDigits 2 reads 12 and leaves at on '3',
    // which the following Expect then rejects.
    const size_t start = at;
    while (at < text.size() && at - start < maxDigits && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return false;
    // Callers here ask for at most four digits, so the value always fits in int and the result of
    // from_chars needs no check.
    std::from_chars(text.data() + start, text.data() + at, value);
    return true;
}

// Consumes exactly the expected character; on a mismatch at is left unchanged.
bool Expect(std::string_view text, size_t& at, char ch) {
    if (at >= text.size() || text[at] != ch) return false;
    ++at;
    return true;
}

}  // namespace

std::string TrimText(std::string_view text) {
    while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool ParseServerTime(std::string_view text, TDateTime& time) {
    const std::string trimmed = TrimText(text);
    const std::string_view t = trimmed;
    size_t at = 0;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!ReadNumber(t, at, 2, day) || !Expect(t, at, '.') || !ReadNumber(t, at, 2, month) ||
        !Expect(t, at, '.')) {
        return false;
    }
    const size_t yearStart = at;
    // The year must have exactly four digits: in "1.2.24 10:00" only two digits are read, so this
    // fails.
    if (!ReadNumber(t, at, 4, year) || at - yearStart != 4) return false;
    // At least one space must separate the date from the time; any further spaces are skipped.
    if (at >= t.size() || t[at] != ' ') return false;
    while (at < t.size() && t[at] == ' ') ++at;
    if (!ReadNumber(t, at, 2, hour) || !Expect(t, at, ':') || !ReadNumber(t, at, 2, minute)) {
        return false;
    }
    // Seconds are optional, so "1.2.2024 9:5" gives 09:05:00, but a trailing ':' with no digits
    // after it fails.
    if (at < t.size() && (!Expect(t, at, ':') || !ReadNumber(t, at, 2, second))) return false;
    if (at != t.size()) return false;
    TDateTime date = 0, clock = 0;
    // The scanner checks only digit counts; whether the numbers form a real date and time is left
    // to TryEncodeDate and TryEncodeTime.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, clock)) {
        return false;
    }
    time = date + clock;
    return true;
}

TRemoteFileInfo ParseFileInfoReply(std::string_view reply, const std::string& name) {
    TRemoteFileInfo info;
    const size_t semicolon = reply.find(';');
    // A reply with no ';' returns the default info, whose empty name makes Found() false.
    if (semicolon == std::string_view::npos) return info;
    std::string digits;
    const std::string_view sizeText = reply.substr(0, semicolon);
    for (size_t i = 0; i < sizeText.size(); ++i) {
        const auto byte = static_cast<unsigned char>(sizeText[i]);
        if (byte == 0x20 || byte == 0xA0) continue;
        if (byte == 0xC2 && i + 1 < sizeText.size() &&
            static_cast<unsigned char>(sizeText[i + 1]) == 0xA0) {
            // Only the C2 of a C2 A0 pair is dropped here; a lone C2 byte stays in digits and
            // makes the size invalid.
            ++i;
            continue;
        }
        digits += sizeText[i];
    }
    int64_t size = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    // An empty size, letters or a value beyond int64_t raise EConvertError instead of reading as
    // "not found"; from_chars accepts a leading '-', which is why size < 0 is also tested.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || size < 0) {
        throw EConvertError("'" + Cp1251ToUtf8(digits) + "' is not a valid integer value");
    }
    info.size = size;
    TDateTime time = NoRemoteFileTime;
    // An unreadable time is not an error: the file still counts as found, with its time left at
    // NoRemoteFileTime.
    if (ParseServerTime(reply.substr(semicolon + 1), time)) info.time = time;
    info.name = name;
    return info;
}

std::vector<std::string> ParseFolderList(std::string_view body) {
    std::vector<std::string> names;
    std::string rest = TrimText(body);
    for (;;) {
        const size_t colon = rest.find(':');
        if (colon == std::string::npos) break;
        std::string name = TrimText(std::string_view(rest).substr(0, colon));
        if (!name.empty()) names.push_back(Cp1251ToUtf8(name));
        // Each piece is trimmed, so "a.zip : b.zip" gives two names, and an empty piece such as
        // the one in "a.zip::b.zip" is skipped.
        rest = TrimText(std::string_view(rest).substr(colon + 1));
    }
    // The text after the last ':' is the final name; a trailing ':' leaves it empty, so nothing is
    // added.
    if (!rest.empty()) names.push_back(Cp1251ToUtf8(rest));
    return names;
}

bool ParseByteCount(std::string_view reply, int64_t& count) {
    const std::string text = TrimText(reply);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    // "  512\r\n" reads 512 after trimming, but "512 bytes" gives false because the whole text
    // must be the number.
    return ec == std::errc() && end == text.data() + text.size();
}
