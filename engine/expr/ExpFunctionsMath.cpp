// The numeric functions of the global registry.

#include <cmath>

#include "engine/base/Exception.h"
#include "engine/expr/ExpFunctions.h"
#include "engine/expr/ExpRegistry.h"
#include "engine/base/MessageFormat.h"

namespace {

// Used by DTOR, RTOD and PI.
constexpr double kPi = 3.1415926535897932385;

double Num(TExpFunction& call, size_t index) {
    return call.Argument(index, TExpType::Number).number;
}

TExpValue Result(double value) {
    return TExpValue::Numeric(value);
}

// Raises "Argument for <function> must be <range>".
[[noreturn]] void MustBe(const char* function, const char* range) {
    throw EDbfExpression(FormatMessage("Argument for %s must be %s", function, range));
}

TExpValue Abs(TExpFunction& c) {
    return Result(std::fabs(Num(c, 0)));
}
TExpValue Atan(TExpFunction& c) {
    return Result(std::atan(Num(c, 0)));
}
TExpValue Ceiling(TExpFunction& c) {
    return Result(std::ceil(Num(c, 0)));
}
TExpValue Cos(TExpFunction& c) {
    return Result(std::cos(Num(c, 0)));
}
TExpValue Dtor(TExpFunction& c) {
    return Result(Num(c, 0) * kPi / 180);
}
TExpValue Floor(TExpFunction& c) {
    return Result(std::floor(Num(c, 0)));
}
TExpValue Int(TExpFunction& c) {
    return Result(std::trunc(Num(c, 0)));
}
TExpValue Pi(TExpFunction&) {
    return Result(kPi);
}
TExpValue Rtod(TExpFunction& c) {
    return Result(Num(c, 0) * 180 / kPi);
}
TExpValue Sin(TExpFunction& c) {
    return Result(std::sin(Num(c, 0)));
}
TExpValue Tan(TExpFunction& c) {
    return Result(std::tan(Num(c, 0)));
}

TExpValue Acos(TExpFunction& c) {
    const double x = Num(c, 0);
    // NaN also fails this test, because the comparison is written as a negation.
    if (!(std::fabs(x) <= 1)) MustBe("ACOS", "-1 to +1");
    return Result(std::acos(x));
}

TExpValue Asin(TExpFunction& c) {
    const double x = Num(c, 0);
    if (!(std::fabs(x) <= 1)) MustBe("ASIN", "-1 to +1");
    return Result(std::asin(x));
}

TExpValue Atn2(TExpFunction& c) {
    const double y = Num(c, 0);
    const double x = Num(c, 1);
    return Result(std::atan2(y, x));
}

TExpValue Log(TExpFunction& c) {
    const double x = Num(c, 0);
    // Zero, negative numbers and NaN are all rejected.
    if (!(x > 0)) MustBe("LOG", "> 0");
    return Result(std::log(x));
}

TExpValue Log10(TExpFunction& c) {
    const double x = Num(c, 0);
    if (!(x > 0)) MustBe("LOG10", "> 0");
    return Result(std::log10(x));
}

// Remainder of the integer parts, with the sign of the first.
TExpValue Mod(TExpFunction& c) {
    // Both operands are truncated first, and fmod keeps the sign of a: MOD(7.9, -2.5) becomes
    // fmod(7, -2) = 1.
    const double a = std::trunc(Num(c, 0));
    const double b = std::trunc(Num(c, 1));
    // Checked after truncation, so a divisor such as 0.4 also counts as zero.
    if (b == 0) throw EDbfExpression("Division by zero");
    return Result(std::fmod(a, b));
}

// The annuity functions share their arguments: payment, rate, periods, the
// other value (pv for FV, fv for PV) and the payment time (0 at the end of a
// period, 1 at its start).
struct Annuity {
    double payment, rate, periods, other, timing;
};

Annuity AnnuityArguments(TExpFunction& c) {
    // Value-initialized, so the optional fields start at 0 if they are not given.
    Annuity a{};
    a.payment = Num(c, 0);
    a.rate = Num(c, 1);
    // A fractional number of periods is cut to a whole number.
    a.periods = std::trunc(Num(c, 2));
    a.other = c.HasArgument(3) ? Num(c, 3) : 0;
    a.timing = c.HasArgument(4) ? Num(c, 4) : 0;
    // Anything other than exactly 0 or 1 raises an error; a missing timing argument counts as 0.
    if (a.timing != 0 && a.timing != 1) MustBe("FV PaymentTime", "0 or 1");
    return a;
}

TExpValue Fv(TExpFunction& c) {
    const Annuity a = AnnuityArguments(c);
    // With no interest the payments simply add up: payment 100, periods 12, other 0 gives 1200.
    if (a.rate == 0) return Result(std::fabs(a.other + a.payment * a.periods));
    const double growth = std::pow(1 + a.rate, a.periods);
    // A timing of 1 scales each payment by 1 + rate, for one extra period of growth. Example:
    // payment 100, rate 0.1, periods 2, timing 0 gives growth 1.21 and 100 * 0.21 / 0.1 = 210. The
    // fabs makes the result non-negative.
    return Result(
        std::fabs(a.other * growth + a.payment * (1 + a.rate * a.timing) * (growth - 1) / a.rate));
}

TExpValue Pv(TExpFunction& c) {
    const Annuity a = AnnuityArguments(c);
    // The same zero-rate sum as FV, with no discounting.
    if (a.rate == 0) return Result(std::fabs(a.other + a.payment * a.periods));
    const double growth = std::pow(1 + a.rate, a.periods);
    // Discounts the future value by the growth factor. The FV example gives 210 / 1.21 ≈ 173.55.
    return Result(std::fabs(
        (a.other + a.payment * (1 + a.rate * a.timing) * (growth - 1) / a.rate) / growth));
}

}  // namespace

// Each of these is registered as pure, so constant calls such as PI() or SIN(1) can be folded at
// compile time.
void ExpAddMathFunctions(TExpRegistry& registry) {
    ExpAddBuiltins(registry,
                   {{"ABS", Abs},
                    {"ACOS", Acos},
                    {"ASIN", Asin},
                    {"ATAN", Atan},
                    {"ATN2", Atn2},
                    {"CEILING", Ceiling},
                    {"COS", Cos},
                    {"DTOR", Dtor},
                    {"FLOOR", Floor},
                    {"FV", Fv},
                    {"INT", Int},
                    {"LOG", Log},
                    {"LOG10", Log10},
                    {"MOD", Mod},
                    {"PI", Pi},
                    {"PV", Pv},
                    {"RTOD", Rtod},
                    {"SIN", Sin},
                    {"TAN", Tan}},
                   true);
}
