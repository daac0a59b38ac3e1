#pragma once
// A function an expression can call: every built-in function, the table
// functions and functions the program adds (ROUND). Evaluate receives the
// call node, through which it fetches its arguments (with their type check)
// and gets storage for a text result.

#include <string>

#include "engine/expr/ExpValue.h"

class TExpFunction;

class TUserDefFunction {
public:
    virtual ~TUserDefFunction() = default;

    // The name the function is registered and called under (upper case).
    virtual std::string Name() const = 0;
    virtual TExpValue Evaluate(TExpFunction& call) = 0;
    // True when the result depends on the arguments alone (and the table's
    // code page): no record, clock, setting or state. The compiler then
    // evaluates calls whose arguments are all constant once, at compile time.
    virtual bool Pure() const { return false; }
};
