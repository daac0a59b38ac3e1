/*
 * Converts between calendar dates and day numbers, and between day numbers and two text forms,
 * YYYYMMDD and DD.MM.YYYY. Encode and Decode are the two halves of this. The parsers check with
 * IsValid before encoding, and the formatters decode before formatting. kEmpty stands for no date:
 * it becomes blanks of the text's width, and 0 from DayOfWeek.
 */
#include "engine/text/DbfDate.h"

#include <ctime>

namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

bool ParseDigits(std::string_view text, int& value) {
    // At most nine digits, so 999999999 still fits an int; empty or non-digit text fails.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Writes value as width digits at pos.
void Put(std::string& out, size_t pos, int value, int width) {
    // Fills from the last digit backwards and drops digits beyond width, so 7 with width 2 gives
    // 07 and 12345 with width 4 gives 2345.
    for (int i = width - 1; i >= 0; --i) {
        out[pos + static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

// Years 1 to 9999. February has 29 days in years divisible by 4, except centuries not divisible by
// 400.
bool TDbfDate::IsValid(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

int32_t TDbfDate::Encode(int year, int month, int day) {
    // Fliegel and Van Flandern's day-number formula for the Gregorian calendar.
    const int a = (14 - month) / 12;
    // For 2000-01-01: a = 1, y = 6799, m = 10, and the sum gives 2451545.
    const int y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void TDbfDate::Decode(int32_t julian, int& year, int& month, int& day) {
    // 64-bit steps keep 4 * a from overflowing for large day numbers.
    const int64_t a = static_cast<int64_t>(julian) + 32044;
    const int64_t b = (4 * a + 3) / 146097;
    const int64_t c = a - 146097 * b / 4;
    const int64_t d = (4 * c + 3) / 1461;
    const int64_t e = c - 1461 * d / 4;
    const int64_t m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

bool TDbfDate::FromDtos(std::string_view text, int32_t& julian) {
    int y, m, d;
    if (text.size() != 8 || !ParseDigits(text.substr(0, 4), y) || !ParseDigits(text.substr(4, 2), m) ||
        !ParseDigits(text.substr(6, 2), d) || !IsValid(y, m, d))
        return false;
    julian = Encode(y, m, d);
    return true;
}

std::string TDbfDate::ToDtos(int32_t julian) {
    if (julian == kEmpty) return std::string(8, ' ');
    int y, m, d;
    Decode(julian, y, m, d);
    // Day numbers outside years 0 to 9999 give blanks instead of a string of the wrong width.
    if (y < 0 || y > 9999) return std::string(8, ' ');
    std::string out(8, '0');
    Put(out, 0, y, 4);
    Put(out, 4, m, 2);
    Put(out, 6, d, 2);
    return out;
}

std::string TDbfDate::ToShortDate(int32_t julian) {
    if (julian == kEmpty) return std::string(10, ' ');
    int y, m, d;
    Decode(julian, y, m, d);
    if (y < 0 || y > 9999) return std::string(10, ' ');
    std::string out = "00.00.0000";
    Put(out, 0, d, 2);
    Put(out, 3, m, 2);
    Put(out, 6, y, 4);
    return out;
}

bool TDbfDate::FromShortDate(std::string_view text, int32_t& julian) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        // The first two parts end at a dot and the third runs to the end, so 1.2.2024 is day 1,
        // month 2, year 2024. Single digits are allowed, and an extra dot makes the year fail.
        const size_t dot = i < 2 ? text.find('.') : text.size();
        if (dot == std::string_view::npos || !ParseDigits(text.substr(0, dot), parts[i])) return false;
        text.remove_prefix(i < 2 ? dot + 1 : dot);
    }
    // parts holds day, month and year in that order.
    if (!IsValid(parts[2], parts[1], parts[0])) return false;
    julian = Encode(parts[2], parts[1], parts[0]);
    return true;
}

// Returns 1 for Sunday through 7 for Saturday; for example 2451545, a Saturday, gives 2451546 % 7
// + 1 = 7. The second modulo keeps negative day numbers in range.
int TDbfDate::DayOfWeek(int32_t julian) {
    if (julian == kEmpty) return 0;
    // Day number 0 was a Monday.
    return static_cast<int>(((static_cast<int64_t>(julian) + 1) % 7 + 7) % 7) + 1;
}

int32_t TDbfDate::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r uses the machine's time zone, so the day changes at local midnight.
    localtime_r(&now, &local);
    return Encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}
