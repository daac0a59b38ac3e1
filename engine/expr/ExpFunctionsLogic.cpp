// The functions of the global registry that choose, compare or test values.

#include "engine/base/Exception.h"
#include "engine/expr/ExpFunctions.h"
#include "engine/expr/ExpTextCompare.h"
#include "engine/base/MessageFormat.h"

namespace {

// Numeric types match each other, text types match each other, and any other type matches only
// itself.
bool SameKind(TExpType a, TExpType b) {
    return a == b || (ExpIsNumeric(a) && ExpIsNumeric(b)) || (ExpIsText(a) && ExpIsText(b));
}

// Ordering of two values of the same kind: numbers by value, text by the
// collation without wildcards, false before true.
int Order(TExpFunction& c, const TExpValue& a, const TExpValue& b) {
    // Assumes both values are of the same kind, which callers ensure through SameKind or a typed
    // Argument call.
    if (ExpIsNumeric(a.type)) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (ExpIsText(a.type)) {
        TExpCompareSettings settings;
        settings.partial = false;
        settings.oem = c.Context().Oem();
        // Whole-text comparison (partial off) in the table's code page, using the call's two
        // scratch buffers.
        return ExpCompareText(a.text, b.text, settings, c.Scratch(0), c.Scratch(1));
    }
    // Gives false before true: false minus true is -1.
    if (a.type == TExpType::Boolean) return int(a.boolean) - int(b.boolean);
    return 0;
}

TExpValue Between(TExpFunction& c) {
    const TExpValue x = c.Argument(0, TExpType::Any);
    // lo and hi must have x's type, although any member of the numeric family is accepted.
    const TExpValue lo = c.Argument(1, x.type);
    const TExpValue hi = c.Argument(2, x.type);
    // Both ends are inclusive; for example, BETWEEN(5, 5, 9) is true.
    return TExpValue::Boolean(Order(c, lo, x) <= 0 && Order(c, x, hi) <= 0);
}

TExpValue Descend(TExpFunction& c) {
    const TExpValue x = c.Argument(0, TExpType::Any);
    switch (x.type) {
        case TExpType::Date:
        case TExpType::DateTime:
            // The empty date is returned unchanged.
            return x.number == kExpNoDate ? x : TExpValue::Numeric(5231808 - x.number, x.type);
        case TExpType::Number:
        case TExpType::Integer:
            // Zero is returned unchanged; any other number has its sign flipped.
            return x.number == 0 ? x : TExpValue::Numeric(-x.number, x.type);
        case TExpType::Text: {
            char* out = c.ReserveText(x.text.size());
            for (size_t i = 0; i < x.text.size(); ++i)
                out[i] = static_cast<char>(256 - static_cast<unsigned char>(x.text[i]));
            return c.TextResult();
        }
        case TExpType::Boolean:
            return TExpValue::Boolean(!x.boolean);
        default:
            return TExpValue::Boolean(false);
    }
}

TExpValue Empty(TExpFunction& c) {
    const TExpValue x = c.Argument(0, TExpType::Any);
    switch (x.type) {
        case TExpType::Date:
            // A date counts as empty when it is 0 or kExpNoDate.
            return TExpValue::Boolean(x.number == 0 || x.number == kExpNoDate);
        case TExpType::Number:
        case TExpType::Integer:
        case TExpType::DateTime:
            return TExpValue::Boolean(x.number == 0);
        case TExpType::Text:
            // Text made only of trailing blanks, or no text at all, is empty.
            return TExpValue::Boolean(ExpTrimRight(x.text).empty());
        case TExpType::Boolean:
            return TExpValue::Boolean(!x.boolean);
        default:
            return TExpValue::Boolean(false);
    }
}

// Only the chosen branch is evaluated.
TExpValue Iif(TExpFunction& c) {
    const bool condition = c.Argument(0, TExpType::Boolean).boolean;
    // A missing third argument yields an Empty value when the condition is false.
    return c.Argument(condition ? 1 : 2, TExpType::Any);
}

TExpValue InList(TExpFunction& c) {
    const TExpValue x = c.HasArgument(0) ? c.Argument(0, TExpType::Any) : TExpValue::Empty();
    // With no first argument, the result is false.
    if (x.type == TExpType::Empty) return TExpValue::Boolean(false);
    const std::string_view trimmed = ExpTrimRight(x.text);
    for (size_t i = 1; i < c.ArgumentCount(); ++i) {
        const TExpValue v = c.Argument(i, TExpType::Any);
        // An argument of a different kind is skipped rather than raising an error.
        if (!SameKind(x.type, v.type)) continue;
        bool equal = false;
        if (ExpIsText(x.type))
            equal = trimmed == v.text;
        else if (ExpIsNumeric(x.type))
            equal = x.number == v.number;
        else if (x.type == TExpType::Boolean)
            equal = x.boolean == v.boolean;
        if (equal) return TExpValue::Boolean(true);
    }
    return TExpValue::Boolean(false);
}

// MAX and MIN keep the type of their first argument.
TExpValue Extreme(TExpFunction& c, int sign, const char* name) {
    const TExpValue first = c.HasArgument(0) ? c.Argument(0, TExpType::Any) : TExpValue::Empty();
    if (first.type == TExpType::Empty)
        throw EDbfExpression(FormatMessage("A value is required for %s", name));
    TExpValue best = first;
    for (size_t i = 1; i < c.ArgumentCount(); ++i) {
        const TExpValue v = c.Argument(i, TExpType::Any);
        // Unlike INLIST, a mismatched kind raises an error here.
        if (!SameKind(first.type, v.type))
            throw EDbfExpression(
                FormatMessage("All arguments for %s must be of the same type", name));
        // A strict comparison keeps the earliest argument when values tie.
        if (Order(c, v, best) * sign > 0) best = v;
    }
    // Keeps the first argument's type, so MAX of an Integer and a Number stays an Integer even
    // when the Number wins.
    best.type = first.type;
    return best;
}

TExpValue Max(TExpFunction& c) {
    return Extreme(c, 1, "Max()");
}
TExpValue Min(TExpFunction& c) {
    return Extreme(c, -1, "Min()");
}

}  // namespace

void ExpAddLogicFunctions(TExpRegistry& registry) {
    // All of these are registered as pure, so calls with constant arguments can be folded.
    ExpAddBuiltins(registry,
                   {{"BETWEEN", Between},
                    {"DESCEND", Descend},
                    {"EMPTY", Empty},
                    {"IIF", Iif},
                    {"INLIST", InList},
                    {"MAX", Max},
                    {"MIN", Min}},
                   true);
}
