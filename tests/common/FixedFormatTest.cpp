/*
 * Checks the number and date texts written and read by the program: FloatToStr's shortest form
 * with fifteen significant digits, FloatToFixed's rounding, strict reading of point-notation
 * floats and of decimal or hexadecimal integers, and dd.mm.yyyy dates with their format codes.
 * Each table of cases pairs a value with its expected text, and a failure prints the case. A final
 * test repeats some of these checks under a locale with a decimal comma.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestFolder.h"
#include "common/Exceptions.h"
#include "common/FixedFormat.h"

namespace {

using namespace FixedFormat;

TEST(FixedFormat, FloatToStrShortestWithFifteenDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {12.5, "12.5"},
        {-3, "-3"},
        {0.1 + 0.2, "0.3"},  // 15 digits hide the binary error
        {2.0 / 3, "0.666666666666667"},
        {1234567.891, "1234567.891"},
        {100, "100"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-1.5e-7, "-1.5E-7"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

// Exact halves go away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13. Doubles stored just
// under a half, such as 1.005 and 2.675, go down. A negative value that rounds to zero loses its
// minus sign.
TEST(FixedFormat, FloatToFixedRoundsExactHalvesAwayFromZero) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {2.5, 2, "2.50"},
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {1.005, 2, "1.00"},  // stored as 1.00499999...
        {2.675, 2, "2.67"},
        {-0.001, 2, "0.00"},
        {1234567.8, 1, "1234567.8"},
        {1e21, 2, "1000000000000000000000.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
    // Currency has two decimals followed by the rouble suffix.
    EXPECT_EQ(FormatCurrency(1234.5), "1234.50 р.");
}

// A sign, surrounding blanks, digits missing on one side of the point, and an exponent are all
// accepted. A comma, an inner blank, a hex prefix, inf, nan, overflow such as 1e999, and trailing
// text are rejected.
TEST(FixedFormat, StrToFloatAcceptsOnlyPointNotation) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12.5", true, 12.5},  {"  -3 ", true, -3},  {"+.5", true, 0.5},   {"2.", true, 2},
        {"1.5e3", true, 1500}, {"1E-2", true, 0.01}, {"0.1", true, 0.1},   {"12,5", false, 0},
        {"1 000", false, 0},   {"", false, 0},       {".", false, 0},      {"1e", false, 0},
        {"inf", false, 0},     {"nan", false, 0},    {"0x10", false, 0},   {"1.2.3", false, 0},
        {"--1", false, 0},     {"1e999", false, 0},  {"12.5р.", false, 0},
    };
    for (const auto& c : cases) {
        // The sentinel -99 shows whether a value was written. The value is checked only when
        // parsing succeeds.
        double value = -99;
        EXPECT_EQ(TryStrToFloat(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(StrToFloatDef("x", 7.5), 7.5);
    try {
        StrToFloat("12,5");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        // A failed read raises EConvertError quoting the text.
        EXPECT_STREQ(e.what(), "'12,5' is not a valid floating point value");
    }
}

// Fifteen significant digits come back as written; what lies beyond them is
// dropped, so a number written and read back never grows noise digits.
TEST(FixedFormat, FloatTextsRoundTripToFifteenDigits) {
    for (double v : {0.1, 123.456, -98765.4321, 1e-300, 6.02214076e23, 99999999999999.9}) {
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << FloatToStr(v);
        EXPECT_EQ(back, v) << FloatToStr(v);
    }
    double third = 0;
    ASSERT_TRUE(TryStrToFloat(FloatToStr(1.0 / 3), third));
    EXPECT_EQ(FloatToStr(1.0 / 3), "0.333333333333333");
    // 1/3 needs more than fifteen significant digits, so it reads back only to within 1e-15.
    EXPECT_NEAR(third, 1.0 / 3, 1e-15);
}

// Hexadecimal is accepted after "$" or "0x", with the sign in front of the "$". The whole int64
// range is read, and one past INT64_MAX fails.
TEST(FixedFormat, StrToIntDecimalAndHexadecimal) {
    const struct {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"42", true, 42},
        {" -17 ", true, -17},
        {"+5", true, 5},
        {"$FF", true, 255},
        {"0x1f", true, 31},
        {"-$10", true, -16},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"12a", false, 0},
        {"1.0", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"+-1", false, 0},
    };
    for (const auto& c : cases) {
        int64_t value = -99;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    int narrow = 0;
    // The int overload rejects 3000000000, which is above 2147483647.
    EXPECT_FALSE(TryStrToInt("3000000000", narrow));
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    EXPECT_THROW(StrToInt("1 2"), EConvertError);
}

TEST(FixedFormat, DateAndTimeTexts) {
    const TDateTime noon = EncodeDate(2005, 12, 31) + EncodeTime(14, 30, 5);
    EXPECT_EQ(DateToStr(noon), "31.12.2005");
    EXPECT_EQ(TimeToStr(noon), "14:30:05");
    EXPECT_EQ(DateTimeToStr(noon), "31.12.2005 14:30:05");
    // The time is left out at midnight exactly.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 2, 9)), "09.02.2024");
    // The hour is written without a leading zero.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 2, 9) + EncodeTime(0, 0, 1)), "09.02.2024 0:00:01");
    EXPECT_EQ(TimeToStr(EncodeTime(7, 5, 0)), "7:05:00");

    const TDateTime t = EncodeDate(2009, 3, 4) + EncodeTime(8, 7, 6, 45);
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"dd.mm.yyyy", "04.03.2009"},
        {"d/m/yy", "4.3.09"},
        {"h:mm:ss", "8:07:06"},
        {"hh:nn:ss.zzz", "08:07:06.045"},
        {"h:m", "8:7"},
        {"HH:MM", "08:07"},
        {"ddddd t", "04.03.2009 8:07"},
        {"c", "04.03.2009 8:07:06"},
        {"tt", "8:07:06"},
        {"yyyymmdd", "20090304"},
        {"'d='d \"m\"", "d=4 m"},
        {"Дата: dd", "Дата: 04"},
    };
    // After h or hh, both m and M mean minutes, and nn is minutes too. ddddd is the short date, t
    // the short time, c both, and tt the long time. Quoted text is copied as it stands.
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, t), c.text) << c.format;
    // A NaN date raises EConvertError instead of printing.
    EXPECT_THROW(DateToStr(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

TEST(FixedFormat, ReadingDatesAndTimes) {
    TDateTime v = -1;
    ASSERT_TRUE(TryStrToDateTime("31.12.2005 14:30:00", v));
    EXPECT_EQ(DateTimeToStr(v), "31.12.2005 14:30:00");
    // Leading, trailing and doubled blanks are accepted, and missing seconds count as 0.
    ASSERT_TRUE(TryStrToDateTime(" 1.2.2003  4:05 ", v));
    EXPECT_EQ(DateTimeToStr(v), "01.02.2003 4:05:00");
    ASSERT_TRUE(TryStrToDateTime("05.06.2007", v));
    EXPECT_EQ(v, EncodeDate(2007, 6, 5));
    ASSERT_TRUE(TryStrToDateTime("23:59:59.5", v));  // a time alone
    // The ".5" after the seconds is read as 5 milliseconds, not half a second.
    EXPECT_EQ(v, EncodeTime(23, 59, 59, 5));
    ASSERT_TRUE(TryStrToDate("29.02.2000", v));

    // The two-digit-year window 0: the current century.
    const int century = DecodeDateTime(Today()).year / 100 * 100;
    ASSERT_TRUE(TryStrToDate("01.02.99", v));
    EXPECT_EQ(DecodeDateTime(v).year, century + 99);
    // A date without a year takes the current year.
    ASSERT_TRUE(TryStrToDate("01.02", v));
    EXPECT_EQ(DecodeDateTime(v).year, DecodeDateTime(Today()).year);

    for (const char* bad :
         {"29.02.2001", "31.04.2005", "2005-12-31", "31.12.2005 25:00", "31.12.2005 14:60",
          "31.12.200514:30", "31.12.2005 14:30 x", "", "1.", "14:30:", "12/31/2005"}) {
        EXPECT_FALSE(TryStrToDateTime(bad, v)) << bad;
    }
    EXPECT_FALSE(TryStrToTime("14", v));
    // A time needs at least hours and minutes, and TryStrToDate refuses a date followed by a time.
    EXPECT_FALSE(TryStrToDate("31.12.2005 14:30", v));
    EXPECT_THROW(StrToDateTime("x"), EConvertError);
}

// A Russian desktop switches the C locale to a decimal comma; files must not
// follow it.
TEST(FixedFormat, IndependentOfACommaLocale) {
    TCommaLocale locale;
    // The test is skipped on a machine without such a locale. Otherwise the same texts must come
    // out as under the C locale.
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
    EXPECT_EQ(FloatToStr(1234.5), "1234.5");
    EXPECT_EQ(FloatToStr(1.5e-7), "1.5E-7");
    EXPECT_EQ(FloatToFixed(0.125, 2), "0.13");
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("12.25", v));
    EXPECT_EQ(v, 12.25);
    EXPECT_FALSE(TryStrToFloat("12,25", v));
    EXPECT_EQ(
        FormatDateTime("dd.mm.yyyy h:mm:ss.zzz", EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 7)),
        "03.02.2001 4:05:06.007");
}

}  // namespace
