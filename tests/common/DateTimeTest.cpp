/*
 * Checks the TDateTime scale, where whole days count from 30.12.1899 and the fraction is the time
 * of day. It also covers conversion to and from the Julian days of DBF dates, decoding with
 * millisecond rounding and its carry into the next day, the valid range, and the round trip
 * through the system clock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "engine/text/DbfDate.h"

namespace {

TEST(DateTime, FixedPointsOfTheScale) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    // Day 0 is 30.12.1899, so 31.12.1899 is 1 and 1.1.1900 is 2.
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
    // The 0.75 of the day is dropped in the Julian conversion.
    EXPECT_EQ(DateTimeToJulian(EncodeDate(1980, 1, 1) + 0.75), TDbfDate::k1980);
    EXPECT_EQ(JulianToDateTime(TDbfDate::k1980), EncodeDate(1980, 1, 1));
    EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
}

TEST(DateTime, DecodeRoundsToMillisecondsAndCarries) {
    // The server's "not found" time: 31.12.9999 23:59:59 and a little.
    TDateTimeParts p = DecodeDateTime(2958465.99999);
    EXPECT_EQ(p.year, 9999);
    EXPECT_EQ(p.hour * 10000 + p.minute * 100 + p.second, 235959);

    // Just below midnight rounds to the next day, not to 24:00.
    p = DecodeDateTime(EncodeDate(2020, 12, 31) + 1 - 1e-10);
    EXPECT_EQ(p.year * 10000 + p.month * 100 + p.day, 20210101);
    EXPECT_EQ(p.hour + p.minute + p.second + p.msec, 0);

    const TDateTime t = EncodeDate(2012, 6, 7) + EncodeTime(13, 14, 15, 999);
    p = DecodeDateTime(t);
    EXPECT_EQ(p.hour * 10000 + p.minute * 100 + p.second, 131415);
    EXPECT_EQ(p.msec, 999);

    // Before 1899 the days count back and the time forward.
    p = DecodeDateTime(-1.25);
    EXPECT_EQ(p.year * 10000 + p.month * 100 + p.day, 18991229);
    EXPECT_EQ(p.hour, 6);

    TDateTimeParts unused;
    EXPECT_FALSE(TryDecodeDateTime(NAN, unused));
    // By the fixed points above, 2958466 is the day after 31.12.9999 and -693594 is the day before
    // 1.1.0001.
    EXPECT_FALSE(TryDecodeDateTime(2958466.0, unused));
    EXPECT_FALSE(TryDecodeDateTime(-693594.0, unused));
}

TEST(DateTime, SystemClockRoundTripInLocalTime) {
    const TDateTime t = EncodeDate(2015, 7, 1) + EncodeTime(10, 20, 30, 400);
    EXPECT_NEAR(SystemTimeToDateTime(DateTimeToSystemTime(t)), t, 1e-9);
    const TDateTime now = Now();
    EXPECT_EQ(Today(), std::floor(now));
    EXPECT_NEAR(now, SystemTimeToDateTime(std::chrono::system_clock::now()), 1.0 / 86400);
}

}  // namespace
