/*
 * Reads and writes one field inside a record buffer, choosing between text and binary encodings by
 * the field's type letter and its binary flag. Readers slice the stored bytes with GetFieldRaw or
 * decode little-endian integers in place. Writers format the value and then pad it into the field
 * with WriteLeftAligned or WriteRightAligned. GetFieldFormatted and PutFieldFormatted dispatch to
 * the typed getters and setters, so their errors are the typed functions' errors. Every function
 * relies on position and width being set and on binary having been set by TDbfField::SetVersion.
 */
#include "engine/table/DbfFieldCodec.h"

#include <cmath>
#include <cstring>

#include "engine/base/ByteOrder.h"
#include "engine/text/DbfDate.h"
#include "engine/text/DbfNumber.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"

namespace {

// T fields subtract this day number before scaling. For example, day 1721426 with 500 ms gives 1 x
// 86400000 + 500 = 86400500.
constexpr int32_t kJulianOfTimeStampZero = 1721425;
constexpr double kMsPerDay = 86400000.0;

// The overloads give unsigned byte pointers for the GetLE and PutLE helpers, with the const
// pointer for readers and the mutable pointer for writers.
const uint8_t* Bytes(const TDbfField& field, const char* record) {
    return reinterpret_cast<const uint8_t*>(record + field.position);
}
uint8_t* Bytes(const TDbfField& field, char* record) {
    return reinterpret_cast<uint8_t*>(record + field.position);
}

// Declaring these [[noreturn]] lets switch defaults end with them without a return statement.
[[noreturn]] void IncorrectType(const TDbfField& field) {
    throw EDbfError(FormatMessage("Field %s is the incorrect type", field.name.c_str()));
}

[[noreturn]] void InvalidValue(const char* kind, const TDbfField& field) {
    throw EDbfError(FormatMessage("Invalid %s value for field %s", kind, field.name.c_str()));
}

// Builds the argument of read errors, for example "CUST->AMOUNT (12a)" for table CUST, field
// AMOUNT and text "12a".
std::string TableField(std::string_view tableName, const TDbfField& field, std::string_view text) {
    std::string arg(tableName);
    arg += "->";
    arg += field.name;
    arg += " (";
    arg += text;
    arg += ")";
    return arg;
}

// In this set, B, G and M appear for their text-stored block numbers, which are parsed like N.
bool IsTextNumberType(char type) {
    return type == 'N' || type == 'F' || type == 'B' || type == 'G' || type == 'M';
}

// Number stored as text; blank is 0, and so is a field without digits.
double ParseStoredNumber(const TDbfField& field, const char* record, std::string_view tableName) {
    // The text is trimmed at both ends before parsing. Text that fails to parse but has no digits,
    // such as "*****", reads as 0 instead of raising an error.
    const std::string_view text = TrimBlanks(GetFieldRaw(field, record));
    if (text.empty()) return 0;
    double value;
    if (!ParseDbfNumber(text, value)) {
        if (IsDigitlessNumberText(text)) return 0;
        throw EDbfError(FormatMessage("Invalid numeric value in field %s",
                                      TableField(tableName, field, text).c_str()));
    }
    return value;
}

void WriteRightAligned(const TDbfField& field, char* record, std::string_view text) {
    char* dst = record + field.position;
    const size_t width = static_cast<size_t>(field.width);
    // Overlong text keeps its leading characters. Width 5 with "123" gives "  123", and "1234567"
    // gives "12345".
    if (text.size() > width) text = text.substr(0, width);
    std::memset(dst, ' ', width - text.size());
    std::memcpy(dst + width - text.size(), text.data(), text.size());
}

void WriteLeftAligned(const TDbfField& field, char* record, std::string_view text, char pad) {
    char* dst = record + field.position;
    const size_t width = static_cast<size_t>(field.width);
    if (text.size() > width) text = text.substr(0, width);
    std::memcpy(dst, text.data(), text.size());
    // The pad is a blank for text fields and a zero byte for binary fields, as chosen by
    // PutFieldRaw.
    std::memset(dst + text.size(), pad, width - text.size());
}

bool IsTrueChar(char c) {
    // J and j count as true alongside T and Y. Every other byte, including a blank, is false.
    return c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 'J' || c == 'j';
}

}  // namespace

bool IsDigitlessNumberText(std::string_view text) {
    text = TrimBlanks(text);
    // Blank text is not digitless, so callers check for blank text first when it needs a different
    // result.
    if (text.empty()) return false;
    for (char c : text) {
        if (c != '.' && c != '*' && c != ' ' && c != '-' && c != '+') return false;
    }
    return true;
}

std::string_view GetFieldRaw(const TDbfField& field, const char* record) {
    return {record + field.position, static_cast<size_t>(field.width)};
}

double GetFieldNumber(const TDbfField& field, const char* record, std::string_view tableName) {
    if (field.binary) {
        const uint8_t* p = Bytes(field, record);
        switch (field.type) {
            case 'I':
                // The cast to int32_t makes stored values of 0x80000000 and above read as
                // negative.
                return static_cast<int32_t>(GetLE32(p));
            case 'B': {
                const uint64_t bits = GetLE64(p);
                double value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
            }
            case 'Y':
                // Currency is held as a fixed-point integer in ten-thousandths. A stored 12346
                // reads back as 1.2346.
                return static_cast<double>(static_cast<int64_t>(GetLE64(p))) / 10000.0;
            case 'M':
            case 'G':
                return static_cast<double>(GetFieldBlock(field, record, tableName));
            default:
                IncorrectType(field);
        }
    }
    if (!IsTextNumberType(field.type)) IncorrectType(field);
    return ParseStoredNumber(field, record, tableName);
}

int32_t GetFieldDate(const TDbfField& field, const char* record, std::string_view tableName) {
    if (field.type != 'D') IncorrectType(field);
    const std::string_view text = TrimTrailingBlanks(GetFieldRaw(field, record));
    // Trailing blanks are trimmed first, so "2024 " is checked with four digits and leading blanks
    // still fail the eight-digit test.
    if (text.empty() || text == "00000000") return TDbfDate::kEmpty;
    bool eightDigits = text.size() == 8;
    for (char c : text) eightDigits = eightDigits && c >= '0' && c <= '9';
    int32_t julian;
    if (eightDigits) {
        // Eight digits that FromDtos rejects read as kDateTimeZero instead of raising an error.
        // Only text that is not eight digits can throw.
        return TDbfDate::FromDtos(text, julian) ? julian : TDbfDate::kDateTimeZero;
    }
    if (TDbfDate::FromShortDate(TrimBlanks(text), julian)) return julian;
    throw EDbfError(
        FormatMessage("Invalid date in field %s", TableField(tableName, field, text).c_str()));
}

bool GetFieldLogical(const TDbfField& field, const char* record) {
    if (field.type != 'L') IncorrectType(field);
    // A zero-width field is false without reading its byte.
    return field.width > 0 && IsTrueChar(record[field.position]);
}

void GetFieldDateTime(const TDbfField& field, const char* record, int32_t& julian,
                      int32_t& milliseconds) {
    if (field.type != 'T' || !field.binary) IncorrectType(field);
    const uint8_t* p = Bytes(field, record);
    julian = static_cast<int32_t>(GetLE32(p));
    milliseconds = static_cast<int32_t>(GetLE32(p + 4));
}

double GetFieldDateTimeMs(const TDbfField& field, const char* record) {
    int32_t julian, ms;
    GetFieldDateTime(field, record, julian, ms);
    // Both parts being 0 is the empty value, not the start of the count. A real day number with 0
    // ms is converted normally.
    if (julian == 0 && ms == 0) return 0;
    return (static_cast<double>(julian) - kJulianOfTimeStampZero) * kMsPerDay + ms;
}

double GetFieldDateTimeDays(const TDbfField& field, const char* record) {
    int32_t julian, ms;
    GetFieldDateTime(field, record, julian, ms);
    if (julian == 0 && ms == 0) return 0;
    // The time becomes the fraction of a day. For example, 43200000 ms adds 0.5 to the day number.
    return static_cast<double>(julian) + ms / kMsPerDay;
}

int64_t GetFieldBlock(const TDbfField& field, const char* record, std::string_view tableName) {
    if (field.type != 'M' && field.type != 'B' && field.type != 'G') IncorrectType(field);
    if (field.binary) {
        const uint8_t* p = Bytes(field, record);
        // A record blanked with spaces holds four blanks here, and that reads as no block.
        if (std::memcmp(p, "    ", 4) == 0) return 0;
        return GetLE32(p);
    }
    const double value = ParseStoredNumber(field, record, tableName);
    // The negated test also sends a NaN to 0, as well as anything below 1 or above the 32-bit
    // range.
    if (!(value >= 1) || value > 4294967295.0) return 0;
    return static_cast<int64_t>(value);
}

std::string GetFieldFormatted(const TDbfField& field, const char* record,
                              std::string_view tableName) {
    // Binary types other than I, B, Y and T fall through to the text switch below, where binary M
    // and G report through GetFieldBlock.
    if (field.binary) {
        switch (field.type) {
            case 'I':
                return FormatDbfNumber(GetFieldNumber(field, record, tableName), 0);
            case 'B':
                return FormatDbfNumber(GetFieldNumber(field, record, tableName), field.decimals);
            case 'Y':
                return FormatDbfNumber(GetFieldNumber(field, record, tableName), 4);
            case 'T': {
                int32_t julian, ms;
                GetFieldDateTime(field, record, julian, ms);
                // An empty date-time shows as 19 blanks.
                if (julian == 0 && ms == 0) return std::string(19, ' ');
                std::string out = TDbfDate::ToShortDate(julian);
                const int seconds = ms / 1000;
                // The digits are taken from whole seconds, so milliseconds are dropped. For
                // example, 45296000 ms gives 45296 s and " 12:34:56": 45296/36000=1,
                // 45296/3600%10=2, 45296/600%6=3, 45296/60%10=4, 45296%60/10=5, 45296%10=6.
                char time[10] = {' ',
                                 static_cast<char>('0' + seconds / 36000 % 10),
                                 static_cast<char>('0' + seconds / 3600 % 10),
                                 ':',
                                 static_cast<char>('0' + seconds / 600 % 6),
                                 static_cast<char>('0' + seconds / 60 % 10),
                                 ':',
                                 static_cast<char>('0' + seconds % 60 / 10),
                                 static_cast<char>('0' + seconds % 10),
                                 0};
                return out + time;
            }
            default:
                break;
        }
    }
    switch (field.type) {
        case 'C':
            return std::string(TrimTrailingBlanks(GetFieldRaw(field, record)));
        case 'N':
        case 'F': {
            const std::string_view text = TrimBlanks(GetFieldRaw(field, record));
            if (text.empty()) return FormatDbfNumber(0, field.decimals);
            // Digitless text shows as "", unlike a blank field, which shows as a formatted zero.
            if (IsDigitlessNumberText(text)) return std::string();
            return std::string(text);
        }
        case 'D':
            return TDbfDate::ToShortDate(GetFieldDate(field, record, tableName));
        case 'L':
            return GetFieldLogical(field, record) ? "T" : "F";
        case 'B':
            // The letter case shows whether a block is present: upper case when the block number
            // is nonzero.
            return GetFieldBlock(field, record, tableName) != 0 ? "--BINARY--" : "--binary--";
        case 'G':
            return GetFieldBlock(field, record, tableName) != 0 ? "-GENERAL--" : "-general--";
        case 'M':
            // M fields show their block-number text, trimmed at both ends.
            return std::string(TrimBlanks(GetFieldRaw(field, record)));
        default:
            return std::string(GetFieldRaw(field, record));
    }
}

void PutFieldRaw(const TDbfField& field, char* record, std::string_view text) {
    if (field.binary) {
        // Binary fields are zero-padded, so a short value leaves its high bytes zero.
        WriteLeftAligned(field, record, text, '\0');
    } else if (field.type == 'C' || field.type == 'D' || field.type == 'L') {
        WriteLeftAligned(field, record, text, ' ');
    } else {
        WriteRightAligned(field, record, text);
    }
}

void PutFieldNumber(const TDbfField& field, char* record, double value) {
    if (field.binary) {
        uint8_t* p = Bytes(field, record);
        switch (field.type) {
            case 'I': {
                const double rounded = std::round(value);
                // std::round rounds halves away from zero, so 2.5 is stored as 3. The negated
                // range test also rejects a NaN before the int32_t cast.
                if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
                    throw EDbfError(
                        FormatMessage("numeric value too big in field %s",
                                      (field.name + " - " + FormatDbfNumber(value, 0)).c_str()));
                }
                PutLE32(p, static_cast<uint32_t>(static_cast<int32_t>(rounded)));
                return;
            }
            case 'B': {
                uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                PutLE64(p, bits);
                return;
            }
            case 'Y': {
                const double scaled = std::round(value * 10000.0);
                // The bound stays just inside the int64_t range, so the cast cannot overflow. A
                // NaN also fails the test.
                if (!(scaled >= -9.2e18 && scaled <= 9.2e18)) {
                    throw EDbfError(
                        FormatMessage("numeric value too big in field %s",
                                      (field.name + " - " + FormatDbfNumber(value, 4)).c_str()));
                }
                PutLE64(p, static_cast<uint64_t>(static_cast<int64_t>(scaled)));
                return;
            }
            case 'M':
            case 'G':
                // The cast truncates the fraction, so 3.7 stores block 3.
                if (!(value >= 0 && value <= 4294967295.0)) InvalidValue("Number", field);
                PutLE32(p, static_cast<uint32_t>(value));
                return;
            default:
                IncorrectType(field);
        }
    }
    if (!IsTextNumberType(field.type)) IncorrectType(field);
    if (std::isnan(value)) InvalidValue("Number", field);
    std::string text = FormatDbfNumber(value, field.decimals);
    // An infinity formats as "INF" or "-INF" only so that the error message shows it. It is always
    // rejected.
    if (std::isinf(value)) text = value > 0 ? "INF" : "-INF";
    // Text wider than the field raises an error instead of being cut as PutFieldRaw would cut it.
    // A six-character number in a width-5 field throws.
    if (std::isinf(value) || text.size() > static_cast<size_t>(field.width)) {
        throw EDbfError(FormatMessage("numeric value too big in field %s",
                                      (field.name + " - " + text).c_str()));
    }
    WriteRightAligned(field, record, text);
}

void PutFieldLogical(const TDbfField& field, char* record, bool value) {
    if (field.type != 'L') InvalidValue("Logical", field);
    WriteLeftAligned(field, record, value ? "T" : "F", ' ');
}

void PutFieldDate(const TDbfField& field, char* record, int32_t julian) {
    if (field.type == 'T' && field.binary) {
        // T fields get the day at midnight through PutFieldDateTime. The -1 check comes first
        // because PutFieldDateTime has no such check.
        if (julian == -1) InvalidValue("Date", field);
        PutFieldDateTime(field, record, julian, 0);
        return;
    }
    if (field.type != 'D') IncorrectType(field);
    if (julian == -1) InvalidValue("Date", field);
    WriteLeftAligned(field, record, TDbfDate::ToDtos(julian), ' ');
}

void PutFieldDateTime(const TDbfField& field, char* record, int32_t julian, int32_t milliseconds) {
    if (field.type != 'T' || !field.binary) IncorrectType(field);
    uint8_t* p = Bytes(field, record);
    PutLE32(p, static_cast<uint32_t>(julian));
    // A day of 0 forces the milliseconds to 0, so an empty value is stored as both parts zero,
    // which is what the readers test for.
    PutLE32(p + 4, static_cast<uint32_t>(julian == 0 ? 0 : milliseconds));
}

void PutFieldFormatted(const TDbfField& field, char* record, std::string_view text) {
    if (field.binary) {
        if (field.type == 'T') {
            const std::string_view t = TrimBlanks(text);
            int32_t julian = 0;
            // Dtos text and short-date text are both accepted. For a short date only the part up
            // to the first blank is parsed, so any time text is dropped and midnight is stored.
            // Blank text stores the empty value.
            if (!t.empty() && !TDbfDate::FromDtos(t, julian) &&
                !TDbfDate::FromShortDate(t.substr(0, t.find(' ')), julian)) {
                InvalidValue("Date", field);
            }
            PutFieldDateTime(field, record, julian, 0);
            return;
        }
        const std::string_view t = TrimBlanks(text);
        double value = 0;
        // The other binary types take a number. Blank text stores 0, and PutFieldNumber then
        // applies its type and range checks.
        if (!t.empty() && !ParseDbfNumber(t, value)) InvalidValue("Number", field);
        PutFieldNumber(field, record, value);
        return;
    }
    switch (field.type) {
        case 'D': {
            const std::string_view t = TrimBlanks(text);
            if (t.empty()) {
                PutFieldDate(field, record, TDbfDate::kEmpty);
                return;
            }
            bool eightDigits = t.size() == 8;
            for (char c : t) eightDigits = eightDigits && c >= '0' && c <= '9';
            if (eightDigits) {
                // Eight digits are stored unchecked. A non-date written this way reads back under
                // GetFieldDate's eight-digit rule.
                PutFieldRaw(field, record, t);
                return;
            }
            int32_t julian;
            if (!TDbfDate::FromShortDate(t, julian)) InvalidValue("Date", field);
            PutFieldDate(field, record, julian);
            return;
        }
        case 'L': {
            bool value = false;
            // Only the first byte of the untrimmed text is tested as a letter. Text starting with
            // a blank goes to the number branch, where any nonzero number means true: "1" gives T
            // and "0" gives F. Empty text gives F.
            if (!text.empty()) {
                const char c = text[0];
                if (IsTrueChar(c)) {
                    value = true;
                } else if (c == 'F' || c == 'f' || c == 'N' || c == 'n') {
                    value = false;
                } else {
                    double number;
                    if (!ParseDbfNumber(TrimBlanks(text), number)) InvalidValue("Logical", field);
                    value = number != 0;
                }
            }
            PutFieldLogical(field, record, value);
            return;
        }
        case 'N':
        case 'F': {
            const std::string_view t = TrimBlanks(text);
            double value = 0;
            // Blank text stores 0 in the field's format rather than leaving the field blank.
            if (!t.empty() && !ParseDbfNumber(t, value)) InvalidValue("Number", field);
            PutFieldNumber(field, record, value);
            return;
        }
        default:
            // C fields and text-stored M, B and G fields take the text through PutFieldRaw, so M,
            // B and G are right-aligned and C is left-aligned.
            PutFieldRaw(field, record, text);
    }
}

void BlankRecordBuffer(const TDbfField* fields, int fieldCount, char* record, int recordLength) {
    // Filling with blanks first also leaves the deletion flag at offset 0 blank, along with any
    // bytes that no field covers.
    std::memset(record, ' ', static_cast<size_t>(recordLength));
    for (int i = 0; i < fieldCount; ++i) {
        const TDbfField& field = fields[i];
        if (field.binary || field.type == '0') {
            // Binary fields, and Visual FoxPro's null flags: no field is null.
            std::memset(record + field.position, 0, static_cast<size_t>(field.width));
        } else if (field.type == 'N' || field.type == 'F') {
            // A zero that does not fit (width 1 with decimals) stays blank.
            const std::string zero = FormatDbfNumber(0, field.decimals);
            if (zero.size() <= static_cast<size_t>(field.width))
                WriteRightAligned(field, record, zero);
        }
    }
}
