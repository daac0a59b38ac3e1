#pragma once
// Number and date texts independent of the user's locale, for every number and
// date written to or read from files and INI values: no thousands separator,
// "." as decimal point, two currency decimals, currency text "р.", "." between
// date parts and ":" between time parts, ";" as list separator, short date
// "dd.mm.yyyy", short time "h:mm", long time "h:mm:ss", no AM/PM texts, and a
// two-digit year taken in the current century.
//
// Nothing here reads the C or C++ locale: a Russian desktop sets a decimal
// comma for printf/strtod, and files must not follow it. Screen texts use the
// user's locale and are made elsewhere.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/DateTime.h"

namespace FixedFormat {

inline constexpr char DecimalSeparator = '.';
inline constexpr char DateSeparator = '.';
inline constexpr char TimeSeparator = ':';
inline constexpr char ListSeparator = ';';
inline constexpr int CurrencyDecimals = 2;
inline constexpr std::string_view CurrencyString = "р.";
inline constexpr std::string_view ShortDateFormat = "dd.mm.yyyy";
inline constexpr std::string_view ShortTimeFormat = "h:mm";
inline constexpr std::string_view LongTimeFormat = "h:mm:ss";

// ---- Numbers

// Decimal digits with a leading "-" for negatives.
std::string IntToStr(int64_t value);

// The shortest text of the value with at most 15 significant digits: "12.5",
// "0.3" for 0.1 + 0.2, "-3", "1E20" and "1.5E-7" out of fixed-point range,
// "NAN", "INF", "-INF". Negative zero gives "0".
std::string FloatToStr(double value);

// Exactly `decimals` digits after the point (the "%0.2f" of a format text):
// FloatToFixed(2.5, 2) is "2.50". The value is rounded as it is stored, an exact
// half away from zero: 0.125 gives "0.13", 1.005 (stored a little below) "1.00".
// A result of zero has no "-". Decimals outside 0..18 are taken as 0 or 18.
std::string FloatToFixed(double value, int decimals);

// The value with the currency decimals and text: "1234.50 р.", "-3.00 р.".
std::string FormatCurrency(double value);

// Reads an integer: optional blanks around, an optional sign, decimal digits,
// or hexadecimal digits after "$" or "0x". False for anything else and for
// values outside the result type.
bool TryStrToInt(std::string_view text, int64_t& value);
bool TryStrToInt(std::string_view text, int& value);
// The same, raising EConvertError "'%s' is not a valid integer value".
int StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
int StrToIntDef(std::string_view text, int fallback);

// Reads a number: optional blanks around, an optional sign, digits with an
// optional "." and an optional exponent ("1.5e3", ".5", "2."). A decimal comma,
// thousands separators, hexadecimal, "inf" and "nan" are not numbers.
bool TryStrToFloat(std::string_view text, double& value);
// The same, raising EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double fallback);

// ---- Dates and times. REQUIRES for the formatting functions: a value inside
// years 1..9999 (otherwise EConvertError).

// "dd.mm.yyyy".
std::string DateToStr(TDateTime value);
// "h:mm:ss".
std::string TimeToStr(TDateTime value);
// "dd.mm.yyyy h:mm:ss"; the time is left out when it is exactly midnight.
std::string DateTimeToStr(TDateTime value);

// The value laid out by a format text whose specifiers (any letter case) are:
// d dd (day), m mm (month; minutes right after an hour), yy yyyy, h hh, n nn
// (minutes), s ss, z zzz (milliseconds), ddddd (short date), t (short time),
// tt (long time), c (short date and long time, the time left out at midnight),
// "/" (date separator), ":" (time separator), and text in '...' or "..." as it
// stands. Day and month names are not supported (ddd and mmm act like dd, mm).
// Anything else is copied.
std::string FormatDateTime(std::string_view format, TDateTime value);

// Reads "d.m.y" (day, month, year; a year of one or two digits lies in the
// current century; "d.m" is a date of the current year), "h:m[:s[.z]]" and a
// date followed by blanks and a time, with optional blanks around; a date-time
// text may also be a time alone. False for anything else.
bool TryStrToDate(std::string_view text, TDateTime& value);
bool TryStrToTime(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value);
// The same, raising EConvertError "'%s' is not a valid date", "... time",
// "... date and time".
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text);

}  // namespace FixedFormat
