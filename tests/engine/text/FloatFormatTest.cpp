/*
 * Tests formatting with Delphi-style format strings. Sections separated by ';' choose the
 * positive, negative or zero form according to the rounded value; '0' and '#' give required and
 * optional digits, ',' groups thousands, quoted text is copied, and E+/E- give exponents. Rounding
 * is half away from zero on 15 significant digits. Separators come from a symbols argument.
 */
#include <gtest/gtest.h>

#include "engine/text/FloatFormat.h"

namespace {

struct Case {
    const char* format;
    double value;
    const char* expected;
};

TEST(FloatFormatTest, FormatsByTheSectionOfTheValue) {
    // An empty negative section falls back to the positive one with a minus sign, as in -3.456
    // giving "-3.46".
    const Case cases[] = {
        {"#", 0, ""},
        {"#", 5, "5"},
        {"#", 12.5, "13"},
        {"#", -12.5, "-13"},
        {"0.00;;''", 0, ""},
        {"0.00;;''", 0.004, ""},  // rounds to zero: the zero section
        {"0.00;;''", 1234.5, "1234.50"},
        {"0.00;;''", -3.456, "-3.46"},
        {"0.00;;''", 0.125, "0.13"},  // half away from zero
        {"0.00;;''", 1.005, "1.01"},  // on 15 significant digits, not the binary value
        {"0.00", -0.001, "0.00"},
        {"0.00;(0.00)", -2, "(2.00)"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999, "999"},
        {"#,##0", -1000, "-1,000"},
        {"000", 7, "007"},
        {"0.##", 5, "5"},
        {"0.##", 5.1, "5.1"},
        {"0.0#", 5, "5.0"},
        {"#.##", 0.5, ".5"},
        {"'Sum: '0.00", 3, "Sum: 3.00"},
        {"\"x\"#", 42, "x42"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.0E-0", 0.00015, "1.5E-4"},
        {"00", 123, "123"},
        {"", 1.5, "1.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
    }
}

TEST(FloatFormatTest, UsesTheGivenSymbols) {
    // The thousand separator is a string, so it can be several bytes long; the decimal separator
    // is one char.
    TFloatFormatSymbols ru;
    ru.decimalSeparator = ',';
    ru.thousandSeparator = "\xC2\xA0";
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, ru),
              "1\xC2\xA0"
              "234,50");
    // An empty format still uses the given decimal separator.
    EXPECT_EQ(FormatFloat("", 0.25, ru), "0,25");
}

}  // namespace
