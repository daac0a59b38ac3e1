#pragma once
// Text and number conversions of field values that never depend on the
// process locale: "." is the decimal separator, dates are "dd.mm.yyyy" and
// times "h:mm:ss", whatever setlocale() says.

#include <cstdint>
#include <string>
#include <string_view>

// Whole decimal number with an optional sign; blanks around it are ignored.
bool TextToInt64(std::string_view text, int64_t& value);
// Decimal number with optional sign, fraction and exponent ("-1.5", ".5",
// "2E3"); blanks around it are ignored; infinities and NaN are refused.
bool TextToDouble(std::string_view text, double& value);

std::string Int64ToText(int64_t value);
// Shortest text of at most 15 significant digits: "0.3", "1234.5", "-2";
// exponent form from 1E15 up and below 0.0001 ("1E15", "1.5E-5").
std::string DoubleToText(double value);

// Nearest whole number, an exact half going to the even neighbour; false
// when the value is not finite or outside the 64-bit range.
bool RoundToInt64(double value, int64_t& result);

// Date-time numbers: days since 30 December 1899, time of day as the fraction
// (for days before that date the fraction still counts forward from midnight).
// Valid from 1 January 0001 to 31 December 9999.
bool IsValidDateTime(double days);
// "dd.mm.yyyy", followed by " h:mm:ss" when withTime and the time is not
// midnight. REQUIRES: IsValidDateTime(days).
std::string DateTimeToText(double days, bool withTime);
// Reads "d.m.yyyy" (two-digit years are years 0..99) and, unless dateOnly, an
// optional " h:mm" or " h:mm:ss" after it.
bool TextToDateTime(std::string_view text, bool dateOnly, double& days);

// The first count characters of UTF-8 text.
std::string Utf8Left(std::string_view text, size_t count);
