// BINTOC: an integer as a short binary text whose bytes sort as the numbers
// do, the form FoxPro index keys use for compact integer keys.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "engine/expr/ExpFunctions.h"

namespace {

[[noreturn]] void MustBe(const std::string& what) {
    throw EDbfExpression(FormatMessage("Argument for %s must be %s", "BINTOC", what.c_str()));
}

// BINTOC(n [, size | flags]): the integer part of n in size bytes (1, 2, 4 by
// default, or 8), most significant first, with the sign bit inverted so that
// negative numbers sort before positive ones. The flags text may hold a size
// digit, "S" to keep the sign bit as it is and "R" to reverse the bytes.
TExpValue Bintoc(TExpFunction& c) {
    const double value = std::trunc(c.Argument(0, TExpType::Number).number);
    int size = 4;
    bool reverse = false;
    bool flipSign = true;
    if (c.HasArgument(1)) {
        const TExpValue form = c.Argument(1, TExpType::Any);
        if (ExpIsNumeric(form.type)) {
            size = form.number == 1 || form.number == 2 || form.number == 8 ? int(form.number)
                   : form.number == 4                                       ? 4
                                                                            : 0;
        } else if (form.type == TExpType::Text) {
            for (const char ch : form.text) {
                if (ch == '1' || ch == '2' || ch == '4' || ch == '8') {
                    size = ch - '0';
                } else if (ch == 'R' || ch == 'r') {
                    reverse = true;
                } else if (ch == 'S' || ch == 's') {
                    flipSign = false;
                } else {
                    size = 0;
                }
            }
        } else {
            size = 0;
        }
    }
    if (size == 0) MustBe("1, 2, 4 or 8");
    const int bits = size * 8 - 1;
    const double limit = std::ldexp(1.0, bits);
    if (!(value >= -limit && value < limit)) {
        const int64_t low = size == 8 ? INT64_MIN : -(int64_t{1} << bits);
        const int64_t high = size == 8 ? INT64_MAX : (int64_t{1} << bits) - 1;
        MustBe(std::to_string(low) + " to " + std::to_string(high));
    }
    const auto bitsOfValue = static_cast<uint64_t>(static_cast<int64_t>(value));
    char* out = c.ReserveText(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bitsOfValue >> (8 * (size - 1 - i)));
        out[i] = static_cast<char>(i == 0 && flipSign ? byte ^ 0x80 : byte);
    }
    if (reverse) std::reverse(out, out + size);
    return c.TextResult();
}

}  // namespace

void ExpAddBinaryFunctions(TExpRegistry& registry) {
    ExpAddBuiltins(registry, {{"BINTOC", Bintoc}}, true);
}
