/*
 * Tests the fixed-decimal number text of DBF fields. Formatting rounds half away from zero at the
 * last decimal, working on 18 significant digits of the binary value, never writes a sign on a
 * result that rounds to zero, and gives an empty string for infinity and NaN. Parsing accepts only
 * plain decimal text with an optional exponent and must yield the correctly rounded double bit for
 * bit. A simple reference formatter is compared against the real one over many random values, and
 * both directions must ignore the process locale.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

#include "engine/text/DbfNumber.h"

namespace {

TEST(DbfNumber, FormatsWithFixedDecimalsRoundingHalfAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0"},
        {0, 2, "0.00"},
        {-5, 0, "-5"},
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {0.49, 0, "0"},
        {-0.001, 2, "0.00"},  // rounds to zero: no sign
        {1234567.891, 2, "1234567.89"},
        {9.995, 2, "9.99"},  // 9.99499999999999922 at 18 digits: below the half
        {0.285, 2, "0.28"},  // 0.284999999999999976 (15 digits would say 0.285)
        {9.9951, 2, "10.00"},
        {99.5, 0, "100"},
        {123456789012.34, 2, "123456789012.34"},
        {-999.99, 2, "-999.99"},
        {0.01, 2, "0.01"},
        {1e20, 0, "100000000000000000000"},
        {1.5e-7, 3, "0.000"},
        {5e-4, 3, "0.001"},
        {89.9, 2, "89.90"},
        {1.005, 2, "1.00"},  // 1.00499999999999989... stays below the half
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDbfNumber(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
    }
    // Non-finite values have no field text, so the result is empty rather than "inf" or "nan".
    EXPECT_EQ(FormatDbfNumber(std::numeric_limits<double>::infinity(), 2), "");
    EXPECT_EQ(FormatDbfNumber(std::numeric_limits<double>::quiet_NaN(), 2), "");
}

TEST(DbfNumber, ParsesDecimalTextOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"0", true, 0},           {"-5", true, -5},    {"+7", true, 7},     {"89.90", true, 89.9},
        {".5", true, 0.5},        {"5.", true, 5},     {"1e3", true, 1000}, {"1E+3", true, 1000},
        {"-2.5e-1", true, -0.25}, {"", false, 0},      {"-", false, 0},     {".", false, 0},
        {"1,5", false, 0},        {"1 5", false, 0},   {"inf", false, 0},   {"nan", false, 0},
        {"--1", false, 0},        {"1.2.3", false, 0}, {"1e", false, 0},    {"0x10", false, 0},
        {"*****", false, 0},
    };
    for (const auto& c : cases) {
        double v = -1;
        // Only successful parses are checked for value, because a failed parse may leave v
        // untouched.
        EXPECT_EQ(ParseDbfNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// The documented rule written out plainly: 18 significant digits, then half
// away from zero at the last decimal, no sign on zero.
std::string ReferenceFormat(double value, int decimals) {
    char buf[64];
    // "%.17e" gives one digit before the point and 17 after, so 18 significant digits of the
    // magnitude; the sign is handled separately at the end.
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    // kept is how many leading digits reach the last decimal. For 0.125 with 2 decimals the text
    // is 1.25000000000000000e-01, so kept = -1 + 2 + 1 = 2, giving "12", and the next digit '5'
    // rounds it up to "13".
    const long kept = std::atol(p + 1) + decimals + 1;
    std::string scaled;
    // When kept reaches past the 18 digits, zeros are appended. For 1e20 with 0 decimals, kept is
    // 21, so three zeros are added.
    if (kept >= static_cast<long>(digits.size())) {
        scaled = digits + std::string(static_cast<size_t>(kept) - digits.size(), '0');
    } else if (kept >= 0) {
        scaled = digits.substr(0, static_cast<size_t>(kept));
        // Rounding works on the magnitude, so rounding up on a digit of 5 or more is half away
        // from zero for both signs.
        if (digits[static_cast<size_t>(kept)] >= '5') {
            size_t i = scaled.size();
            while (i > 0 && scaled[i - 1] == '9') scaled[--i] = '0';
            // A carry through all nines adds a new leading digit. For 9.9951, "999" becomes
            // "1000", which is written as "10.00".
            if (i == 0)
                scaled.insert(scaled.begin(), '1');
            else
                ++scaled[i - 1];
        }
    }
    // find_first_not_of returns npos when every digit is zero; the min clamps it so the whole
    // string is erased.
    scaled.erase(0, std::min(scaled.find_first_not_of('0'), scaled.size()));
    const bool zero = scaled.empty();
    // The string is padded so at least one digit stays before the point: "13" with 2 decimals
    // becomes "013".
    if (scaled.size() < static_cast<size_t>(decimals) + 1) {
        scaled.insert(0, static_cast<size_t>(decimals) + 1 - scaled.size(), '0');
    }
    // signbit also covers -0.0, but zero results never get a sign.
    std::string out = std::signbit(value) && !zero ? "-" : "";
    out += scaled.substr(0, scaled.size() - static_cast<size_t>(decimals));
    if (decimals > 0) out += "." + scaled.substr(scaled.size() - static_cast<size_t>(decimals));
    return out;
}

// Every magnitude and decimal count, with many values on and next to exact
// halves of the last decimal (where the rounding direction is decided).
TEST(DbfNumber, FormatsLikeTheDocumentedRuleOnAndNearHalves) {
    // A fixed seed makes every failure reproducible.
    std::mt19937_64 random(1251);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = static_cast<int>(random() % 11);
        // The scale runs from 10^-4 to 10^11, and the drawn value is up to about 1000 times that.
        const double scale = std::pow(10.0, static_cast<double>(random() % 16) - 4);
        double value = static_cast<double>(random() % 2000000) / 2000.0 * scale;
        switch (random() % 4) {
            case 0:  // an exact half of the last decimal, or its neighbours
                // This puts the value exactly on the half of the last decimal, where the binary
                // value may fall just above or below it.
                value =
                    (std::floor(value * std::pow(10.0, decimals)) + 0.5) / std::pow(10.0, decimals);
                break;
            case 1:
                // The drawn value is moved one representable step toward zero or away from it, to
                // test values right next to a boundary.
                value = std::nextafter(value, 0.0);
                break;
            case 2:
                value = std::nextafter(value, 1e300);
                break;
            default:
                break;
        }
        if (random() % 3 == 0) value = -value;
        ASSERT_EQ(FormatDbfNumber(value, decimals), ReferenceFormat(value, decimals))
            << std::setprecision(17) << value << " with " << decimals << " decimals";
    }
    EXPECT_EQ(FormatDbfNumber(0.125, 2), "0.13");
    EXPECT_EQ(FormatDbfNumber(-0.004, 2), "0.00");
    EXPECT_EQ(FormatDbfNumber(2.675, 2), "2.67");  // stored as 2.67499999999999982...
    EXPECT_EQ(FormatDbfNumber(-5, 0), "-5");
}

// Stored numbers are parsed to the same double as a correctly rounding
// reader gives, bit for bit, on every path (short decimals and long ones).
TEST(DbfNumber, ParsesToTheCorrectlyRoundedDouble) {
    std::mt19937_64 random(866);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 19);
        std::string text = random() % 4 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
        // A point of 0 leaves the point at the end ("123."), a point equal to digits puts it first
        // (".123"), and digits + 1 means no point at all.
        const int point = static_cast<int>(random() % (digits + 2));
        if (point <= digits) text.insert(text.size() - static_cast<size_t>(point), ".");
        double expected = 0;
        const char* begin = text.data() + (text[0] == '-' ? 1 : 0);
        // The sign is stripped and applied afterwards, so the expected value is the rounded
        // magnitude with its sign.
        std::from_chars(begin, text.data() + text.size(), expected);
        if (text[0] == '-') expected = -expected;
        double v = 0;
        ASSERT_TRUE(ParseDbfNumber(text, v)) << text;
        // memcmp compares bits, so -0 and +0 or neighbouring doubles cannot pass as equal.
        EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << text;
    }
    for (const char* text : {"0.1", "0.3", "123456789012345", "1234567890123456",
                             ".000000000000001", "9007199254740993", "-0", "2.675"}) {
        double expected = 0;
        std::from_chars(text + (text[0] == '-' ? 1 : 0), text + std::strlen(text), expected);
        if (text[0] == '-') expected = -expected;
        double v = 0;
        ASSERT_TRUE(ParseDbfNumber(text, v)) << text;
        EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << text;
    }
}

TEST(DbfNumber, IgnoresTheProcessLocale) {
    // setlocale returns null when a locale is not installed, so a second comma-decimal locale is
    // tried for numbers only.
    const char* ok = std::setlocale(LC_ALL, "ru_RU.UTF-8");
    if (ok == nullptr) ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FormatDbfNumber(1234.5, 2), "1234.50");
    double v = 0;
    EXPECT_TRUE(ParseDbfNumber("1234.5", v));
    EXPECT_EQ(v, 1234.5);
    // The C locale is restored before a possible skip, so later tests do not run under a comma
    // locale.
    std::setlocale(LC_ALL, "C");
    if (ok == nullptr) GTEST_SKIP() << "no comma locale installed";
}

}  // namespace
