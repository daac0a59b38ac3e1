/*
 * Formats a number by a sectioned display format. FormatFloat splits the format and picks the
 * positive or negative section, and Analyse reads that section's placeholders into a SectionShape.
 * RoundForSection rounds the absolute value to the shape's decimals, scaling it first for an
 * exponent. Render then walks the section again, writing literals, digits and separators. When the
 * rounded value is all zeros, the zero section is analysed and rendered instead.
 */
#include "engine/text/FloatFormat.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// The sections of a format, split at ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view format) {
    // A ";" inside quotes does not split, and an unclosed quote runs to the end of the format.
    // There is always at least one section: "0.00;;''" gives "0.00", "" and "''".
    std::vector<std::string_view> sections;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

// What a section asks of the number.
struct SectionShape {
    int intPlaceholders = 0;  // "0" and "#" before the decimal point
    int firstIntZero = -1;    // index among them of the first "0"
    int fracMin = 0;          // fraction digits always shown (up to the last "0")
    int fracMax = 0;          // fraction placeholders
    bool thousands = false;
    bool scientific = false;
    bool expSignAlways = false;
    int expDigits = 0;
};

// A second "." only keeps afterPoint set, and a "," after the point is ignored. Example:
// "#,##0.0#" gives four integer placeholders, firstIntZero 3, fracMin 1, fracMax 2 and thousands
// set.
SectionShape Analyse(std::string_view s) {
    SectionShape shape;
    bool afterPoint = false;
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++shape.fracMax;
                if (c == '0') shape.fracMin = shape.fracMax;
            } else {
                if (c == '0' && shape.firstIntZero < 0) shape.firstIntZero = shape.intPlaceholders;
                ++shape.intPlaceholders;
            }
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            if (!afterPoint) shape.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() &&
                   (s[i + 1] == '+' || s[i + 1] == '-')) {
            shape.scientific = true;
            shape.expSignAlways = s[i + 1] == '+';
            // The count of "0" after the exponent sign is the minimum exponent width. Nothing
            // after it is analysed, so placeholders there are not counted.
            size_t j = i + 2;
            while (j < s.size() && s[j] == '0') ++j;
            shape.expDigits = static_cast<int>(j - (i + 2));
            break;  // the rest of the section is literal after the exponent
        }
    }
    return shape;
}

// |value| rounded half away from zero at `decimals` places, on its 15
// significant digits: the integer digits without leading zeros ("" for zero)
// and exactly `decimals` fraction digits.
void RoundDigits(double value, int decimals, std::string& intPart, std::string& fracPart) {
    // Only the magnitude is rounded. Zero and non-finite values give an empty intPart and all-zero
    // decimals.
    value = std::fabs(value);
    intPart.clear();
    fracPart.assign(static_cast<size_t>(decimals), '0');
    if (value == 0 || !std::isfinite(value)) return;
    char buf[64];
    // Precision 14 in scientific form yields 15 significant digits; sig gets those digits, and
    // exponent gets the power of ten of the first one.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    size_t ePos = text.find('e');
    std::string sig;
    for (char c : text.substr(0, ePos)) {
        if (c != '.') sig += c;
    }
    int exponent = 0;
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0),
                    text.data() + text.size(), exponent);
    int intLen = std::max(exponent + 1, 1);
    std::string all;
    all.reserve(static_cast<size_t>(intLen + decimals) + 1);
    // Place p is the digit weighing 10^p, which is sig[exponent - p], or zero outside sig.
    // Example: 1234.5678 at two decimals gives exponent 3 and all = "123456", which then rounds to
    // "123457".
    for (int place = intLen - 1; place >= -decimals; --place) {
        int idx = exponent - place;
        all +=
            (idx >= 0 && idx < static_cast<int>(sig.size())) ? sig[static_cast<size_t>(idx)] : '0';
    }
    // The first dropped digit decides the rounding. For 0.005 at two places it is sig[0] = '5', so
    // "000" becomes "001". When that digit lies before sig, as for 0.0004, nothing rounds.
    int next = exponent + decimals + 1;
    if (next >= 0 && next < static_cast<int>(sig.size()) && sig[static_cast<size_t>(next)] >= '5') {
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++all[static_cast<size_t>(i)];
        } else {
            // A carry past the first digit lengthens the string: 9.996 at two places turns "999"
            // into "1000", whose integer part is "10".
            all.insert(all.begin(), '1');
        }
    }
    size_t split = all.size() - static_cast<size_t>(decimals);
    fracPart = all.substr(split);
    size_t firstNonZero = all.find_first_not_of('0');
    intPart = (firstNonZero == std::string::npos || firstNonZero >= split)
                  ? std::string()
                  : all.substr(firstNonZero, split - firstNonZero);
}

bool AllZero(const std::string& intPart, const std::string& fracPart) {
    return intPart.empty() && fracPart.find_first_not_of('0') == std::string::npos;
}

struct Rendered {
    std::string intPart, fracPart;
    int exponent = 0;
};

Rendered RoundForSection(double value, const SectionShape& shape) {
    Rendered r;
    double v = std::fabs(value);
    // The scale gives the mantissa as many integer digits as the section has integer placeholders,
    // at least one. Example: 12345 with "0.00E+00" gives exponent 4 and mantissa 1.2345, rounded
    // to "1" and "23".
    if (shape.scientific && v != 0 && std::isfinite(v)) {
        int lead = std::max(shape.intPlaceholders, 1);
        r.exponent = static_cast<int>(std::floor(std::log10(v))) - (lead - 1);
        RoundDigits(v / std::pow(10.0, r.exponent), shape.fracMax, r.intPart, r.fracPart);
        if (static_cast<int>(r.intPart.size()) > lead) {  // 9.99 rounded up to 10.0
            ++r.exponent;
            RoundDigits(v / std::pow(10.0, r.exponent), shape.fracMax, r.intPart, r.fracPart);
        }
        return r;
    }
    RoundDigits(v, shape.fracMax, r.intPart, r.fracPart);
    return r;
}

std::string Render(std::string_view section, const SectionShape& shape, const Rendered& number,
                   bool minus, const TFloatFormatSymbols& symbols) {
    std::string digits = number.intPart;
    // Digits from the first integer "0" up to the point are always shown. With "#,##0.00" and 0.5,
    // one digit is required, so the empty integer part becomes "0".
    int required = shape.firstIntZero < 0 ? 0 : shape.intPlaceholders - shape.firstIntZero;
    if (static_cast<int>(digits.size()) < required) {
        digits.insert(0, static_cast<size_t>(required) - digits.size(), '0');
    }
    // Fraction places past fracMin are "#" and drop trailing zeros: "0.0#" shows 1.50 as "1.5" and
    // 1.25 as "1.25".
    int fracShown = shape.fracMax;
    while (fracShown > shape.fracMin &&
           number.fracPart[static_cast<size_t>(fracShown - 1)] == '0') {
        --fracShown;
    }

    std::string out;
    if (minus) out += '-';
    const int total = static_cast<int>(digits.size());
    int intSeen = 0;
    int fracSeen = 0;
    int emitted = 0;  // integer digits written so far
    bool afterPoint = false;
    char quote = 0;
    // After each integer digit, a separator follows when the digits still to come are a positive
    // multiple of three, giving "1,234,567".
    auto emitDigit = [&](char d) {
        out += d;
        ++emitted;
        int remaining = total - emitted;
        if (shape.thousands && remaining > 0 && remaining % 3 == 0)
            out += symbols.thousandSeparator;
    };
    for (size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else {
                out += c;
            }
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '0' || c == '#') {
            if (!afterPoint) {
                // The placeholder's digit, counted from the right end of the number.
                int offset =
                    shape.intPlaceholders - intSeen;  // placeholders left, this one included
                // Digits beyond the placeholder count all go out at the first placeholder, so "#"
                // writes 1234 in full.
                if (intSeen == 0) {
                    for (int k = 0; k < total - shape.intPlaceholders; ++k)
                        emitDigit(digits[static_cast<size_t>(k)]);
                }
                // A placeholder left of the number's digits writes nothing, which is how a leading
                // "#" stays blank.
                if (offset <= total) emitDigit(digits[static_cast<size_t>(total - offset)]);
                ++intSeen;
            } else {
                if (fracSeen < fracShown) out += number.fracPart[static_cast<size_t>(fracSeen)];
                ++fracSeen;
            }
        } else if (c == '.') {
            if (!afterPoint) {
                // A section with no integer placeholders, such as ".00", writes the whole integer
                // part at the point.
                if (shape.intPlaceholders == 0) {
                    for (char d : digits) emitDigit(d);
                }
                afterPoint = true;
                // The point is left out when no fraction digit will be shown; a second "." is
                // written as a literal.
                if (fracShown > 0) out += symbols.decimalSeparator;
            } else {
                out += c;
            }
        } else if (c == ',') {
            // grouping is applied to the digits themselves
        } else if ((c == 'E' || c == 'e') && shape.scientific && i + 1 < section.size() &&
                   (section[i + 1] == '+' || section[i + 1] == '-')) {
            out += c;
            int e = number.exponent;
            // A negative exponent always shows "-", and "+" appears only for "E+". The digits are
            // zero-padded to the format's count of zeros, and i then skips the sign and those
            // zeros.
            if (e < 0) {
                out += '-';
            } else if (shape.expSignAlways) {
                out += '+';
            }
            std::string ed = std::to_string(std::abs(e));
            if (static_cast<int>(ed.size()) < shape.expDigits) {
                ed.insert(0, static_cast<size_t>(shape.expDigits) - ed.size(), '0');
            }
            out += ed;
            i += 1;
            while (i + 1 < section.size() && section[i + 1] == '0') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Finite values use the %g style with 15 significant digits: trailing zeros are dropped, and large
// or small magnitudes take an exponent, as 1e20 gives "1e+20".
std::string GeneralForm(double value, const TFloatFormatSymbols& symbols) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string out(buf, res.ptr);
    for (char& c : out) {
        if (c == '.') c = symbols.decimalSeparator;
    }
    return out;
}

}  // namespace

std::string FormatFloat(std::string_view format, double value, const TFloatFormatSymbols& symbols) {
    if (format.empty() || !std::isfinite(value)) return GeneralForm(value, symbols);
    std::vector<std::string_view> sections = SplitSections(format);
    std::string_view section = sections[0];
    // The test is value < 0, so -0.0 prints no sign.
    bool minus = value < 0;
    if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
        section = sections[1];
        minus = false;  // the negative section writes its own sign
    }
    SectionShape shape = Analyse(section);
    Rendered number = RoundForSection(value, shape);
    // The zero test uses the rounded digits of the section in use. With "0.00;(0.00);'-'", the
    // value -0.004 rounds to "0.00", so the zero section renders "-".
    if (AllZero(number.intPart, number.fracPart)) {
        section = (sections.size() >= 3 && !sections[2].empty()) ? sections[2] : sections[0];
        shape = Analyse(section);
        number = RoundForSection(0, shape);
        minus = false;
    }
    return Render(section, shape, number, minus, symbols);
}
