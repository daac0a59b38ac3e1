/*
 * Gives expressions the ROUND function, which rounds half to even. Round does the arithmetic on a
 * double, Evaluate reads the two arguments and passes them in, and RegisterUDFRound puts an
 * instance into the global expression registry.
 */
#include "store/UDFRound.h"

#include <cmath>
#include <memory>

#include "engine/expr/ExpFunction.h"
#include "engine/expr/ExpRegistry.h"

double TUDFRound::Round(double value, int digits) {
    if (digits > 37) digits = 37;
    if (digits < -37) digits = -37;
    // 10^-n: exact for n <= 0, the nearest double of 1/10^n otherwise.
    const double step = digits > 0 ? 1.0 / std::pow(10.0, digits) : std::pow(10.0, -digits);
    const double units = value / step;
    // Values this large (and infinities, NaN) have no fraction left to round.
    if (!(std::fabs(units) < 4503599627370496.0)) return value;
    double whole = std::floor(units);
    const double fraction = units - whole;
    // Exact halves go to the even neighbour. Round(250, -2): step 100, units 2.5, whole 2 is even
    // and stays, giving 200. Round(350, -2) gives 400. Round(-250, -2): floor gives -3, which is
    // odd, so whole becomes -2, giving -200.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
    return whole * step;
}

TExpValue TUDFRound::Evaluate(TExpFunction& call) {
    const double value = call.Argument(0, TExpType::Number).number;
    const double digits = std::trunc(call.Argument(1, TExpType::Integer).number);
    // The fraction is dropped by trunc (2.9 becomes 2), NaN becomes 0, and the value is clamped to
    // [-37, 37] before the cast so the int conversion cannot overflow. 1e10 becomes 37.
    const int n = std::isnan(digits) ? 0 : static_cast<int>(std::fmax(-37, std::fmin(37, digits)));
    return TExpValue::Numeric(Round(value, n));
}

void RegisterUDFRound() {
    ExpGlobalRegistry().AddFunction(std::make_shared<TUDFRound>());
}
