#pragma once
// Dates inside the table engine: Julian day numbers in 32-bit integers, 0 being
// the empty date (day 2444240 is 1 January 1980, day 2415019 is 30 December
// 1899), converted with the proleptic Gregorian calendar.

#include <cstdint>
#include <string>
#include <string_view>

class TDbfDate {
public:
    static constexpr int32_t kEmpty = 0;
    static constexpr int32_t k1980 = 2444240;       // 1 January 1980
    // 30 December 1899, day 0 of the program's date-time values.
    static constexpr int32_t kDateTimeZero = 2415019;

    // Day number of a calendar date. REQUIRES: IsValid(year, month, day).
    static int32_t Encode(int year, int month, int day);
    // Calendar date of a day number other than 0.
    static void Decode(int32_t julian, int& year, int& month, int& day);
    static bool IsValid(int year, int month, int day);

    // "yyyymmdd" to a day number: false for anything but eight digits forming
    // a valid calendar date.
    static bool FromDtos(std::string_view text, int32_t& julian);
    // "yyyymmdd"; eight blanks for the empty date.
    static std::string ToDtos(int32_t julian);
    // "dd.mm.yyyy" (the short date format of the program); ten blanks when empty.
    static std::string ToShortDate(int32_t julian);
    // Reads "d.m.yyyy" or "dd.mm.yy" style short dates (two-digit years are
    // taken as 00..99 AD, the program's year window 0); false when unreadable.
    static bool FromShortDate(std::string_view text, int32_t& julian);

    // 1 = Sunday ... 7 = Saturday; 0 for the empty date.
    static int DayOfWeek(int32_t julian);
    static int32_t Today();
};
