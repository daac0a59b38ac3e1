#include "engine/text/DbfNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// The common case of prices and quantities, with integers: the magnitude
// scaled by 10^decimals is below 2^33, so it is computed to within 10^-5 and
// its rounding is certain unless it lies near a half, which is left to the
// digit-string path. False when this path does not apply.
bool FormatScaledInteger(double magnitude, bool negative, int decimals, std::string& out) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals > 9) return false;
    const double scaled = magnitude * kPowers[decimals];
    if (!(scaled < 8589934592.0)) return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-3) return false;
    uint64_t n = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    const bool zero = n == 0;
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count < decimals + 1) digits[count++] = '0';
    out.clear();
    if (negative && !zero) out.push_back('-');
    for (int i = count - 1; i >= 0; --i) {
        if (i == decimals - 1) out.push_back('.');
        out.push_back(digits[i]);
    }
    return true;
}

}  // namespace

std::string FormatDbfNumber(double value, int decimals) {
    if (!std::isfinite(value)) return {};
    if (decimals < 0) decimals = 0;
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (std::string fast; FormatScaledInteger(magnitude, negative, decimals, fast)) return fast;

    // The magnitude scaled by 10^decimals, as a decimal digit string.
    std::string scaled;
    if (magnitude != 0) {
        char buf[64];
        const auto res =
            std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
        // buf: d.ddddddddddddddddde[+-]XX -> 18 digits and the decimal exponent.
        std::string digits;
        const char* p = buf;
        for (; p < res.ptr && *p != 'e'; ++p) {
            if (*p != '.') digits.push_back(*p);
        }
        int exponent = 0;
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
        // Digit k weighs 10^(exponent - k); keep those weighing at least 10^-decimals.
        const long kept = static_cast<long>(exponent) + decimals + 1;
        if (kept >= static_cast<long>(digits.size())) {
            scaled = digits;
            scaled.append(static_cast<size_t>(kept) - digits.size(), '0');
        } else if (kept >= 0) {
            scaled = digits.substr(0, static_cast<size_t>(kept));
            if (digits[static_cast<size_t>(kept)] >= '5') {
                // Round up: increment the kept digits with carry.
                size_t i = scaled.size();
                while (i > 0 && scaled[i - 1] == '9') scaled[--i] = '0';
                if (i == 0) {
                    scaled.insert(scaled.begin(), '1');
                } else {
                    ++scaled[i - 1];
                }
            }
        }
    }
    // Strip leading zeros but keep at least decimals + 1 digits.
    size_t first = scaled.find_first_not_of('0');
    scaled = first == std::string::npos ? std::string() : scaled.substr(first);
    const bool zero = scaled.empty();
    if (scaled.size() < static_cast<size_t>(decimals) + 1) {
        scaled.insert(0, static_cast<size_t>(decimals) + 1 - scaled.size(), '0');
    }
    std::string out;
    if (negative && !zero) out.push_back('-');
    out.append(scaled, 0, scaled.size() - static_cast<size_t>(decimals));
    if (decimals > 0) {
        out.push_back('.');
        out.append(scaled, scaled.size() - static_cast<size_t>(decimals), std::string::npos);
    }
    return out;
}

namespace {

// Digits with at most one point and no more than 15 digits in all: the
// digits as a whole number and the power of ten below it are both exact
// doubles, so one division gives the correctly rounded value, the one
// from_chars gives (the common case of stored fields, without its cost).
bool ParseShortDecimal(std::string_view digits, double& value) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    uint64_t whole = 0;
    int count = 0;
    int decimals = -1;
    for (const char c : digits) {
        if (c == '.') {
            decimals = 0;
            continue;
        }
        if (++count > 15) return false;
        whole = whole * 10 + static_cast<uint64_t>(c - '0');
        if (decimals >= 0) ++decimals;
    }
    value = static_cast<double>(whole) / kPowers[decimals < 0 ? 0 : decimals];
    return true;
}

}  // namespace

bool ParseDbfNumber(std::string_view text, double& value) {
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    // Only digits, one point and an exponent: from_chars alone would also take
    // "inf", "nan" and a second sign.
    bool digits = false, point = false;
    size_t j = i;
    for (; j < text.size(); ++j) {
        const char c = text[j];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (j < text.size()) {
        if (text[j] != 'e' && text[j] != 'E') return false;
        size_t k = j + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        if (k == text.size()) return false;
        for (; k < text.size(); ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
        }
    }
    double parsed = 0;
    if (j == text.size() && ParseShortDecimal(text.substr(i), parsed)) {
        value = negative ? -parsed : parsed;
        return true;
    }
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    // from_chars does not accept a "+" in the exponent.
    std::string copy;
    if (text.find("e+") != std::string_view::npos || text.find("E+") != std::string_view::npos) {
        copy.assign(begin, end);
        copy.erase(copy.find('+'), 1);
        begin = copy.data();
        end = copy.data() + copy.size();
    }
    const auto res = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: saturate like the C library.
        parsed = 0;
        if (res.ptr == end) {
            const auto e = text.find_first_of("eE");
            const bool big =
                e != std::string_view::npos && text.find('-', e) == std::string_view::npos;
            parsed = big ? HUGE_VAL : 0.0;
        }
    } else if (res.ec != std::errc() || res.ptr != end) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

std::string_view TrimBlanks(std::string_view text) {
    text = TrimTrailingBlanks(text);
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i);
}
