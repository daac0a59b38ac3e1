#pragma once
// ROUND(x, n), the function the program adds to every expression: x divided
// by 10^-n, rounded to the nearest whole number with exact halves going to
// the even neighbour, multiplied by 10^-n. n = 2 rounds to hundredths, 0 to
// whole numbers, -2 to hundreds; n counts from -37 to 37 (beyond, it is held
// at those limits).

#include <string>

#include "engine/expr/ExpUserDefFunction.h"

class TUDFRound : public TUserDefFunction {
public:
    std::string Name() const override { return "ROUND"; }
    TExpValue Evaluate(TExpFunction& call) override;

    // The rounding itself, also used for retail prices.
    static double Round(double value, int digits);
};

// Adds ROUND to the global registry (once; later calls change nothing).
void RegisterUDFRound();
