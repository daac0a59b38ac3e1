/*
 * Tests the date helpers of the DBF text layer, which turn calendar dates into day numbers and
 * back, give the weekday, check dates, and read and write the eight-digit text form and the dotted
 * short form. Day number 0 stands for an empty date throughout: it has weekday 0 and is written as
 * blanks. The cases include century and leap-year edges and the limits of years 1 and 9999.
 */
#include <gtest/gtest.h>

#include "engine/text/DbfDate.h"

namespace {

TEST(DbfDate, FixedPointsAndLeapYears) {
    // Every row satisfies dow = (julian + 1) mod 7 + 1; for example, 2444241 mod 7 is 2, plus 1
    // gives 3.
    struct Case {
        int y, m, d;
        int32_t julian;
        int dow;  // 1 = Sunday
    };
    // 2000 is a leap year and 1900 is not, so 1900-02-28 and 1900-03-01 are consecutive day
    // numbers while 2000-02-29 exists.
    const Case cases[] = {
        {1980, 1, 1, 2444240, 3},  {1899, 12, 30, 2415019, 7}, {2000, 2, 29, 2451604, 3},
        {2000, 3, 1, 2451605, 4},  {1900, 2, 28, 2415079, 4},  {1900, 3, 1, 2415080, 5},
        {2024, 2, 29, 2460370, 5}, {1, 1, 1, 1721426, 2},      {9999, 12, 31, 5373484, 6},
        {1582, 10, 4, 2299150, 2},  // proleptic Gregorian, no calendar switch
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TDbfDate::Encode(c.y, c.m, c.d), c.julian) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        TDbfDate::Decode(c.julian, y, m, d);
        // Comparing packed yyyymmdd values turns a wrong part of the date into one readable
        // number.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
        EXPECT_EQ(TDbfDate::DayOfWeek(c.julian), c.dow) << c.julian;
    }
    EXPECT_EQ(TDbfDate::DayOfWeek(0), 0);
}

TEST(DbfDate, ValidityOfCalendarDates) {
    EXPECT_TRUE(TDbfDate::IsValid(2000, 2, 29));
    EXPECT_FALSE(TDbfDate::IsValid(1900, 2, 29));
    EXPECT_FALSE(TDbfDate::IsValid(2023, 2, 29));
    EXPECT_FALSE(TDbfDate::IsValid(2002, 13, 31));
    EXPECT_FALSE(TDbfDate::IsValid(2002, 4, 31));
    EXPECT_FALSE(TDbfDate::IsValid(0, 1, 1));
}

TEST(DbfDate, DtosTextBothWays) {
    int32_t j = -1;
    EXPECT_TRUE(TDbfDate::FromDtos("19800101", j));
    EXPECT_EQ(j, 2444240);
    EXPECT_EQ(TDbfDate::ToDtos(2444240), "19800101");
    // The empty date writes as eight blanks, the same width as a real date.
    EXPECT_EQ(TDbfDate::ToDtos(0), "        ");
    for (const char* bad : {"20021331", "00000000", "        ", "2002013", "2002-1-1", "2002013x"})
        EXPECT_FALSE(TDbfDate::FromDtos(bad, j)) << bad;
    // Every day of a leap year round-trips.
    for (int32_t day = TDbfDate::Encode(2024, 1, 1); day < TDbfDate::Encode(2025, 1, 1); ++day) {
        // ASSERT stops at the first failing day, so one bad year does not flood the log with 366
        // failures.
        ASSERT_TRUE(TDbfDate::FromDtos(TDbfDate::ToDtos(day), j));
        ASSERT_EQ(j, day);
    }
}

TEST(DbfDate, ShortDateFormat) {
    EXPECT_EQ(TDbfDate::ToShortDate(2444240), "01.01.1980");
    EXPECT_EQ(TDbfDate::ToShortDate(0), "          ");
    int32_t j = 0;
    // Surrounding blanks and one-digit day and month are accepted, but the separator must be a
    // dot.
    EXPECT_TRUE(TDbfDate::FromShortDate(" 1.1.1980 ", j));
    EXPECT_EQ(j, 2444240);
    EXPECT_FALSE(TDbfDate::FromShortDate("31.02.2001", j));
    EXPECT_FALSE(TDbfDate::FromShortDate("1/1/1980", j));
    EXPECT_FALSE(TDbfDate::FromShortDate("", j));
}

TEST(DbfDate, TodayIsAValidDate) {
    int y, m, d;
    TDbfDate::Decode(TDbfDate::Today(), y, m, d);
    EXPECT_TRUE(TDbfDate::IsValid(y, m, d));
    // Depends on the machine clock, so this only catches wildly wrong results.
    EXPECT_GE(y, 2024);
}

}  // namespace
