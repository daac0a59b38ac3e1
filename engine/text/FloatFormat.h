#pragma once
// Display formats of numeric fields ("#", "0.00;;''", "#,##0.00"): the format
// language of the platform's FormatFloat, shared by the grids, the reports and
// the exports.
//
// A format has up to three sections separated by ";": positive, negative,
// zero. An empty or missing negative section formats the absolute value with
// the first section and a leading minus; an empty or missing zero section
// uses the first section. A value that rounds to zero at the section's
// decimals counts as zero. In a section: "0" is a digit that is always shown,
// "#" a digit shown only when significant, the first "." the decimal point
// (left out when no decimals are shown), "," anywhere before it groups the
// integer digits by three, 'text' and "text" are literal, "E+00"/"E-00" give
// an exponent, anything else is literal. Rounding is half away from zero on
// the value's 15 significant digits. An empty format gives the shortest
// general form.

#include <string>
#include <string_view>

struct TFloatFormatSymbols {
    char decimalSeparator = '.';
    std::string thousandSeparator = ",";
};

std::string FormatFloat(std::string_view format, double value,
                        const TFloatFormatSymbols& symbols = {});
