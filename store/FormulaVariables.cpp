/*
 * Each of the three variables holds a std::function source and calls it on every Evaluate, so a
 * formula sees whatever the source returns at that moment, and an empty source reads as 0.
 * AddFormulaVariables registers all three on one link, with FORCOUNT and FORCOUNT_K sharing the
 * markup source.
 */
#include "store/FormulaVariables.h"

#include <memory>

#include "engine/expr/ExpUserLink.h"

namespace {

int32_t Read(const std::function<int32_t()>& source) {
    return source ? source() : 0;
}

}  // namespace

TExpForcount::TExpForcount(Source markup)
    : TUserDefFieldVar("FORCOUNT"), markup_(std::move(markup)) {}

TExpValue TExpForcount::Evaluate(TExpContext&, std::string&) {
    return TExpValue::Numeric(Read(markup_), TExpType::Integer);
}

TExpForcountK::TExpForcountK(Source markup)
    : TUserDefFieldVar("FORCOUNT_K"), markup_(std::move(markup)) {}

TExpValue TExpForcountK::Evaluate(TExpContext&, std::string&) {
    // The divisor 100.0 keeps the division in floating point: a markup of 15 gives 1.15, and an
    // empty source gives 1.0.
    return TExpValue::Numeric(1 + Read(markup_) / 100.0);
}

TExpDelay::TExpDelay(Source delay) : TUserDefFieldVar("DELAY"), delay_(std::move(delay)) {}

TExpValue TExpDelay::Evaluate(TExpContext&, std::string&) {
    return TExpValue::Numeric(Read(delay_), TExpType::Integer);
}

void AddFormulaVariables(TExpUserLink& link, TExpForcount::Source markup, TExpDelay::Source delay) {
    link.AddVariable(std::make_shared<TExpForcount>(markup));
    link.AddVariable(std::make_shared<TExpForcountK>(markup));
    link.AddVariable(std::make_shared<TExpDelay>(std::move(delay)));
}
