#pragma once
// The program's date-time value: days since 30 December 1899 00:00 local time,
// the fraction being the time of day (0.5 is noon). File times, the server's
// file times and the order settings' dates all use it. For values before 1899
// the whole days count backwards while the fraction still counts forwards
// (-1.25 is 29.12.1899 06:00).

#include <chrono>
#include <cstdint>

using TDateTime = double;

struct TDateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// The calendar date or time of day as a TDateTime; false for a date outside
// 1.1.0001 .. 31.12.9999 or a time outside 0:00:00.000 .. 23:59:59.999.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
// The same, raising EConvertError for invalid arguments.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);

// Splits a value into calendar date and time of day, rounded to milliseconds;
// false for NaN, infinities and values outside years 1..9999.
bool TryDecodeDateTime(TDateTime value, TDateTimeParts& parts);
// The same, raising EConvertError for such values.
TDateTimeParts DecodeDateTime(TDateTime value);

// The date part (midnight of the same day).
TDateTime DateOf(TDateTime value);

// Julian day numbers of the table engine (engine/DbfDate.h) and back; only the
// date part counts.
int32_t DateTimeToJulian(TDateTime value);
TDateTime JulianToDateTime(int32_t julian);

// The clock of the system, in local time.
TDateTime SystemTimeToDateTime(std::chrono::system_clock::time_point time);
std::chrono::system_clock::time_point DateTimeToSystemTime(TDateTime value);
TDateTime Now();
TDateTime Today();
