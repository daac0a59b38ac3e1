#pragma once
// Decimal text of the numbers stored in N and F fields, independent of the
// process locale: always "." as the decimal point, "-" for negatives, no
// thousands separator, no exponent.

#include <string>
#include <string_view>

// The value with exactly `decimals` digits after the point (no point when
// decimals is 0). The value is first expanded to 18 significant decimal
// digits, then rounded half away from zero at the last decimal; a result of
// zero carries no sign. Infinities and NaN give an empty text.
std::string FormatDbfNumber(double value, int decimals);

// Parses an optional sign, digits with an optional "." and an optional
// exponent; no blanks. False for anything else (also for "inf" and "nan").
bool ParseDbfNumber(std::string_view text, double& value);

// The text of a numeric field's bytes: leading and trailing blanks removed.
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimTrailingBlanks(std::string_view text);
