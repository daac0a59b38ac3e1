// The number half of FixedFormat; dates and times are in FixedFormatDateTime.cpp.
#include "common/FixedFormat.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/Exceptions.h"

namespace FixedFormat {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Removes the "-" of a text whose digits are all zero ("-0.00" -> "0.00").
void DropNegativeZero(std::string& text) {
    // Only '0' and '.' may follow the sign; any other digit keeps the "-", so "-0.01" stays.
    if (text.empty() || text[0] != '-') return;
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] != '0' && text[i] != '.') return;
    text.erase(0, 1);
}

}  // namespace

std::string IntToStr(int64_t value) {
    // Twenty-four bytes hold the longest int64 text, the minimum's nineteen digits and its sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Negative zero compares equal to 0, so it also returns "0" here.
    if (value == 0) return "0";

    // Fifteen significant digits, rounded, as d.dddddddddddddde±x.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    // Precision 14 gives one digit before the point and fourteen after: 12.5 becomes
    // "1.25000000000000e+01", digits "125000000000000" and exponent 1; the sign and point are
    // dropped from the digits and the sign kept in `negative`.
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (char c : text.substr(0, e))
        if (IsDigit(c)) digits += c;
    int exponent = 0;
    // A "+" after the "e" is skipped since from_chars refuses it; a "-" is read as part of the
    // number.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // Exponents -5 to 14 are written without exponent: 12.5 has whole = 2, giving "12" + "." +
    // "5"; 0.3 (exponent -1) gets "0." and no zeros before "3"; 1e-5 gets four zeros. Others
    // become d.dddE±x, as "1.5E-7".
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            const size_t whole = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits;
                // Fewer digits than whole places are padded with zeros: 1e14 gives "1" and
                // fourteen zeros.
                out.append(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole);
                out += DecimalSeparator;
                out += digits.substr(whole);
            }
        } else {
            out += "0";
            out += DecimalSeparator;
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += DecimalSeparator;
            out += digits.substr(1);
        }
        out += 'E';
        out += IntToStr(exponent);
    }
    return out;
}

std::string FloatToFixed(double value, int decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    char buffer[400];  // the largest double has 309 digits before the point
    // An exact half at the last place rounds away from zero (0.125 -> "0.13"),
    // as money sums are rounded, not to even. Twenty-five more digits show
    // whether it is exact: no other double comes that close to a half.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                decimals + 25);
    const std::string_view longer(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t half = longer.find('.') + static_cast<size_t>(decimals) + 1;
    // `half` indexes the first digit past the kept ones: for 0.125 with 2 decimals the '.' is at
    // 1, so index 4 holds '5' and every later digit is '0', and the value is moved one step away
    // from zero before the final rounding.
    if (longer[half] == '5' && longer.find_first_not_of('0', half + 1) == std::string_view::npos)
        value = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
    result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string out(buffer, result.ptr);
    // Rounding can leave "-0.00" for a small negative value such as -0.001.
    DropNegativeZero(out);
    return out;
}

std::string FormatCurrency(double value) {
    return FloatToFixed(value, CurrencyDecimals) + " " + std::string(CurrencyString);
}

bool TryStrToInt(std::string_view text, int64_t& value) {
    text = TrimBlanks(text);
    bool negative = false;
    // The sign comes before any hexadecimal prefix: "-$10" and "-0x10" both give -16.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // A second sign after the prefix is refused, as in "--5" or "$-5"; so is an empty rest, as in
    // "0x" or "-".
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    uint64_t magnitude = 0;
    // Reads unsigned, so the sign is applied afterwards; any character left unread makes the text
    // invalid.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    // A negative may reach 2^63, the magnitude of the int64 minimum; 0 - magnitude wraps in
    // unsigned arithmetic and the cast gives the negative value.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (magnitude > limit) return false;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool TryStrToInt(std::string_view text, int& value) {
    int64_t wide;
    // Reads as int64 first, then refuses values outside int, so "3000000000" is false rather than
    // wrapped.
    if (!TryStrToInt(text, wide) || wide < std::numeric_limits<int>::min() ||
        wide > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(wide);
    return true;
}

int64_t StrToInt64(std::string_view text) {
    int64_t value;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

int StrToInt(std::string_view text) {
    int value;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

int StrToIntDef(std::string_view text, int fallback) {
    int value;
    return TryStrToInt(text, value) ? value : fallback;
}

bool TryStrToFloat(std::string_view text, double& value) {
    text = TrimBlanks(text);
    // Checks the grammar ourselves: from_chars alone would take "inf", "nan"
    // and would refuse a leading "+".
    std::string plain;
    // The text is copied into `plain` with '.' as point and 'e' for the exponent, in the grammar
    // from_chars expects; a '+' sign is dropped.
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) plain += text[i++], ++mantissaDigits;
    if (i < text.size() && text[i] == DecimalSeparator) {
        plain += '.';
        ++i;
        while (i < text.size() && IsDigit(text[i])) plain += text[i++], ++mantissaDigits;
    }
    // Digits on either side of the point count, so ".5" and "2." pass but "." and "e5" do not.
    if (mantissaDigits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) plain += text[i++], ++exponentDigits;
        // An "e" needs at least one digit: "1e" and "1e+" are false.
        if (exponentDigits == 0) return false;
    }
    if (i != text.size()) return false;
    double parsed = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    // from_chars reports an out-of-range result, such as "1e999", as an error, which makes the
    // text false.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) return false;
    value = parsed;
    return true;
}

double StrToFloat(std::string_view text) {
    double value;
    if (!TryStrToFloat(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

double StrToFloatDef(std::string_view text, double fallback) {
    double value;
    return TryStrToFloat(text, value) ? value : fallback;
}

}  // namespace FixedFormat
