#pragma once
// The built-in functions, registered by group: the global registry takes the
// math, text, conversion and logic groups; every table link takes the table
// group. Each built-in is a plain function over its call node.

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/expr/ExpFunction.h"
#include "engine/expr/ExpRegistry.h"
#include "engine/expr/ExpUserDefFunction.h"

class TExpBuiltinFunction : public TUserDefFunction {
public:
    using Body = TExpValue (*)(TExpFunction& call);
    TExpBuiltinFunction(const char* name, Body body, bool pure)
        : name_(name), body_(body), pure_(pure) {}

    std::string Name() const override { return name_; }
    TExpValue Evaluate(TExpFunction& call) override { return body_(call); }
    bool Pure() const override { return pure_; }

private:
    const char* name_;
    Body body_;
    bool pure_;
};

struct TExpBuiltinEntry {
    const char* name;
    TExpBuiltinFunction::Body body;
};

// pure: see TUserDefFunction::Pure.
inline void ExpAddBuiltins(TExpRegistry& registry, std::initializer_list<TExpBuiltinEntry> entries,
                           bool pure = false) {
    for (const auto& e : entries)
        registry.AddFunction(std::make_shared<TExpBuiltinFunction>(e.name, e.body, pure));
}

// ABS ACOS ASIN ATAN ATN2 CEILING COS DTOR FLOOR FV INT LOG LOG10 MOD PI PV RTOD SIN TAN
void ExpAddMathFunctions(TExpRegistry& registry);
// ALLTRIM ASC AT ATC CHR LEFT LEN LOWER LTRIM PADC PADL PADR PROPER RIGHT RTRIM
// SOUNDEX SPACE STRTRAN SUBSTR TRIM UPPER
void ExpAddTextFunctions(TExpRegistry& registry);
// CTOD DATE DOW DTOC DTOS STR STRZERO VAL
void ExpAddConvertFunctions(TExpRegistry& registry);
// BINTOC
void ExpAddBinaryFunctions(TExpRegistry& registry);
// BETWEEN DESCEND EMPTY IIF INLIST MAX MIN
void ExpAddLogicFunctions(TExpRegistry& registry);
// RECNO DELETED BOF EOF TYPE FIELDNO
void ExpAddTableFunctions(TExpRegistry& registry);
