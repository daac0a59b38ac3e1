/*
 * Converts between TDateTime doubles and calendar parts by way of the table engine's Julian day
 * numbers: a date is its TDbfDate day number minus kDateTimeZero, a time is its milliseconds
 * divided by the milliseconds of a day. Decoding splits a value into whole days and milliseconds
 * and hands the day to TDbfDate::Decode. The system-clock conversions go through the C library's
 * local time (localtime_r, mktime), so their results follow the process's time zone.
 */
#include "common/DateTime.h"

#include <cmath>
#include <ctime>

#include "common/Exceptions.h"
#include "engine/text/DbfDate.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr double kMinValue = -693594.0;  // exclusive: 1.1.0001 is -693593
constexpr double kMaxValue = 2958466.0;  // exclusive: 1.1.10000

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (!TDbfDate::IsValid(year, month, day)) return false;
    result = static_cast<double>(TDbfDate::Encode(year, month, day) - TDbfDate::kDateTimeZero);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return false;
    // 12:00:00.000 is 43200000 ms, and 43200000 / 86400000 gives 0.5.
    result = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) /
             static_cast<double>(kMsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime result;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError("Invalid argument to time encode");
    return result;
}

bool TryDecodeDateTime(TDateTime value, TDateTimeParts& parts) {
    if (!std::isfinite(value) || value <= kMinValue || value >= kMaxValue) return false;
    int64_t day;
    int64_t ms;
    // Non-negative values are rounded as a whole, so 0.9999999999 rounds to 86400000 ms and
    // becomes day 1 at 00:00.
    if (value >= 0) {
        const int64_t total = std::llround(value * static_cast<double>(kMsPerDay));
        day = total / kMsPerDay;
        ms = total % kMsPerDay;
    } else {
        double whole;
        const double fraction = std::modf(value, &whole);
        day = static_cast<int64_t>(whole);
        ms = std::llround(-fraction * static_cast<double>(kMsPerDay));
        if (ms >= kMsPerDay) {
            ms -= kMsPerDay;
            ++day;
        }
    }
    int y, m, d;
    TDbfDate::Decode(static_cast<int32_t>(day + TDbfDate::kDateTimeZero), y, m, d);
    // Checked after rounding, because a value just below kMaxValue can round into the year 10000.
    if (y < 1 || y > 9999) return false;
    parts.year = y;
    parts.month = m;
    parts.day = d;
    parts.hour = static_cast<int>(ms / 3600000);
    parts.minute = static_cast<int>(ms / 60000 % 60);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.msec = static_cast<int>(ms % 1000);
    return true;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    TDateTimeParts parts;
    if (!TryDecodeDateTime(value, parts)) throw EConvertError("Invalid date-time value");
    return parts;
}

TDateTime DateOf(TDateTime value) {
    // Truncation toward zero keeps the day under the backward-counting convention: -1.25 gives -1.
    return std::trunc(value);
}

int32_t DateTimeToJulian(TDateTime value) {
    return static_cast<int32_t>(std::trunc(value)) + TDbfDate::kDateTimeZero;
}

TDateTime JulianToDateTime(int32_t julian) {
    return static_cast<double>(julian - TDbfDate::kDateTimeZero);
}

TDateTime SystemTimeToDateTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // The milliseconds are split with floored division so that the remainder is never negative:
    // -1500 ms gives second -2 and 500 ms.
    const auto ms = round<milliseconds>(time.time_since_epoch()).count();
    int64_t seconds = ms / 1000;
    int64_t rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    TDateTime date = 0, timeOfDay = 0;
    if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) return 0;
    // A leap second (tm_sec 60) is taken as the last millisecond-free second.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                  static_cast<int>(rest), timeOfDay);
    // Before 1899 the time is subtracted, because the fraction counts forwards while the days
    // count backwards: day -1 at 06:00 is -1 - 0.25 = -1.25.
    return date < 0 ? date - timeOfDay : date + timeOfDay;
}

std::chrono::system_clock::time_point DateTimeToSystemTime(TDateTime value) {
    // Raises EConvertError for values TryDecodeDateTime rejects; tm_isdst -1 lets mktime decide
    // whether summer time applies.
    const TDateTimeParts p = DecodeDateTime(value);
    std::tm local{};
    local.tm_year = p.year - 1900;
    local.tm_mon = p.month - 1;
    local.tm_mday = p.day;
    local.tm_hour = p.hour;
    local.tm_min = p.minute;
    local.tm_sec = p.second;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    return std::chrono::system_clock::from_time_t(t) + std::chrono::milliseconds(p.msec);
}

TDateTime Now() {
    return SystemTimeToDateTime(std::chrono::system_clock::now());
}

TDateTime Today() {
    return DateOf(Now());
}
