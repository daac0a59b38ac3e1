/*
 * ExpAppendFixed writes digits from a 17-decimal scientific rendering and rounds by hand, so no
 * locale or printf rounding applies. ExpAppendShortest picks fixed or default to_chars output by
 * magnitude.
 */
#include "engine/expr/ExpNumberFormat.h"

#include <charconv>
#include <cmath>

bool ExpAppendFixed(std::string& out, double value, int decimals) {
    if (!std::isfinite(value)) return false;
    if (decimals < 0) decimals = 0;

    // The 18 significant digits d0.d1...d17 and the decimal exponent of d0.
    char digits[18];
    int exponent = 0;
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        for (char& d : digits) d = '0';
    } else {
        char sci[40];
        const auto result =
            std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 17);
        digits[0] = sci[0];
        for (int i = 1; i < 18; ++i) digits[i] = sci[i + 1];  // skip the point
        // With precision 17 the text is d.ddddddddddddddddde±XX, so the sign sits at index 20.
        // from_chars rejects a leading '+', which leaves exponent at 0, hence the second parse
        // from index 21.
        std::from_chars(sci + 20, result.ptr, exponent);      // after "e", sign included
        if (sci[20] == '+') std::from_chars(sci + 21, result.ptr, exponent);
    }
    // The digit of weight 10^w.
    auto digitAt = [&](long long w) -> char {
        // Example: 123.456 has exponent 2, so weight 0 reads index 2, the '3'.
        const long long i = exponent - w;
        return i >= 0 && i <= 17 ? digits[i] : '0';
    };

    const size_t start = out.size();
    if (exponent >= 0) {
        for (long long w = exponent; w >= 0; --w) out += digitAt(w);
    } else {
        out += '0';
    }
    if (decimals > 0) {
        out += '.';
        for (long long w = -1; w >= -static_cast<long long>(decimals); --w) out += digitAt(w);
    }
    // Half away from zero: the first digit dropped decides.
    if (digitAt(-static_cast<long long>(decimals) - 1) >= '5') {
        size_t i = out.size();
        bool carry = true;
        while (carry && i > start) {
            char& c = out[--i];
            if (c == '.') continue;
            if (c == '9') {
                c = '0';
            } else {
                ++c;
                carry = false;
            }
        }
        if (carry) out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '1');
    }
    // Only a nonzero written digit gets the sign, so -0.004 with two decimals gives "0.00".
    if (std::signbit(value)) {
        bool nonZero = false;
        for (size_t i = start; i < out.size() && !nonZero; ++i)
            nonZero = out[i] >= '1' && out[i] <= '9';
        if (nonZero) out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '-');
    }
    return true;
}

void ExpAppendShortest(std::string& out, double value) {
    char text[400];
    const double magnitude = std::fabs(value);
    // Plain decimals for everyday magnitudes, exponents only far out.
    const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15);
    const auto result =
        plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
              : std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}
