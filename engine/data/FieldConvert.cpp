/*
 * Converts numbers and dates to and from text without using the locale: integers and doubles
 * through charconv, date-times as day counts split into a date and a time of day, plus a UTF-8
 * character-count prefix. Each parser trims spaces and returns false instead of throwing, so
 * callers choose the error.
 */
#include "engine/data/FieldConvert.h"

#include <charconv>
#include <cmath>

#include "engine/text/DbfDate.h"

namespace {

constexpr double kMinDateTime = -693593.0;  // 1 January 0001
constexpr double kMaxDateTime = 2958466.0;  // 1 January 10000, exclusive
constexpr int64_t kMsPerDay = 24LL * 60 * 60 * 1000;
constexpr int32_t kJulianOfDayZero = 2415019;  // 30 December 1899

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// from_chars takes a leading '-' but no '+'.
std::string_view SkipPlus(std::string_view text, bool& ok) {
    ok = true;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // "+5" is accepted, but "+-5" and a lone "+" are rejected.
        ok = !text.empty() && text.front() != '-';
    }
    return text;
}

bool ParseSmall(std::string_view text, int& value) {
    // One or two decimal digits only, used for the parts of a time.
    if (text.empty() || text.size() > 2) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

bool TextToInt64(std::string_view text, int64_t& value) {
    bool ok;
    text = SkipPlus(TrimBlanks(text), ok);
    if (!ok || text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text has to parse: "12x" and values out of the int64 range fail.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool TextToDouble(std::string_view text, double& value) {
    bool ok;
    text = SkipPlus(TrimBlanks(text), ok);
    if (!ok || text.empty()) return false;
    // Only digits and '.' may start the mantissa: no "inf", "nan".
    const size_t start = text.front() == '-' ? 1 : 0;
    // Rejects "inf", "nan", and a lone "-".
    if (start >= text.size() ||
        !(std::isdigit(static_cast<unsigned char>(text[start])) || text[start] == '.'))
        return false;
    double parsed = 0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

std::string Int64ToText(int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string DoubleToText(double value) {
    // Zero always prints as "0"; an infinite or NaN value gives empty text.
    if (value == 0 || !std::isfinite(value)) return value == 0 ? "0" : "";
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    if (e == std::string::npos) return text;
    // "1.5e-05" -> "1.5E-5", "1e+15" -> "1E15"
    std::string exponent = text.substr(e + 1);
    std::string sign;
    if (exponent[0] == '-') sign = "-";
    exponent.erase(0, 1);
    // Leading exponent zeros are dropped and '+' becomes nothing: exponent "-05" gives "-5", "+15"
    // gives "15".
    exponent.erase(0, exponent.find_first_not_of('0'));
    return text.substr(0, e) + "E" + sign + exponent;
}

bool RoundToInt64(double value, int64_t& result) {
    if (!std::isfinite(value)) return false;
    double whole = std::floor(value);
    const double fraction = value - whole;
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, odd) gives
    // -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
    // 2^63 is exactly representable; everything below it converts.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return false;
    result = static_cast<int64_t>(whole);
    return true;
}

bool IsValidDateTime(double days) {
    return std::isfinite(days) && days >= kMinDateTime && days < kMaxDateTime;
}

std::string DateTimeToText(double days, bool withTime) {
    const double datePart = std::trunc(days);
    // The time of day is the fraction's absolute value: -1.25 is the day before day zero at 6:00.
    const double timePart = std::fabs(days - datePart);
    std::string text = TDbfDate::ToShortDate(static_cast<int32_t>(datePart) + kJulianOfDayZero);
    if (!withTime) return text;
    int64_t ms = static_cast<int64_t>(std::llround(timePart * kMsPerDay));
    // Capped so a fraction just below 1 never rounds up to 24:00:00.
    if (ms >= kMsPerDay) ms = kMsPerDay - 1;
    const int64_t seconds = ms / 1000;
    // Midnight gives the date alone; otherwise hours are unpadded and minutes and seconds are two
    // digits, for example "6:05:09".
    if (seconds == 0) return text;
    char buffer[16];
    const int hours = static_cast<int>(seconds / 3600);
    const int minutes = static_cast<int>(seconds / 60 % 60);
    const int secs = static_cast<int>(seconds % 60);
    std::string time = std::to_string(hours) + ":";
    buffer[0] = static_cast<char>('0' + minutes / 10);
    buffer[1] = static_cast<char>('0' + minutes % 10);
    buffer[2] = ':';
    buffer[3] = static_cast<char>('0' + secs / 10);
    buffer[4] = static_cast<char>('0' + secs % 10);
    time.append(buffer, 5);
    return text + " " + time;
}

bool TextToDateTime(std::string_view text, bool dateOnly, double& days) {
    text = TrimBlanks(text);
    const size_t blank = text.find(' ');
    std::string_view datePart = text.substr(0, blank);
    std::string_view timePart =
        blank == std::string_view::npos ? "" : TrimBlanks(text.substr(blank));
    int32_t julian = 0;
    if (!TDbfDate::FromShortDate(datePart, julian)) return false;
    double time = 0;
    if (!timePart.empty()) {
        if (dateOnly) return false;
        int parts[3] = {0, 0, 0};
        int count = 0;
        // Accepts "h:m" or "h:m:s", each part one or two digits. "12" alone fails the count check,
        // "12:" fails on the empty part, and a fourth part fails at count 3.
        while (count < 3) {
            const size_t colon = timePart.find(':');
            if (!ParseSmall(timePart.substr(0, colon), parts[count++])) return false;
            if (colon == std::string_view::npos) break;
            timePart.remove_prefix(colon + 1);
            if (count == 3) return false;
        }
        if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
        // 12:30 gives 45000 / 86400, which is 0.520833... of a day.
        time = (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
    }
    const double date = static_cast<double>(julian - kJulianOfDayZero);
    // Before 30 December 1899 the time still counts forward from midnight.
    days = date < 0 ? date - time : date + time;
    return true;
}

std::string Utf8Left(std::string_view text, size_t count) {
    size_t pos = 0;
    for (size_t chars = 0; pos < text.size(); ++chars) {
        if (chars == count) break;
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    }
    return std::string(text.substr(0, pos));
}
