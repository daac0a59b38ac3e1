#pragma once
// The three variables a client's price formula may use, added to the price
// table's expression link when the order table opens. Each reads its value
// from a source the data module sets, at the moment the formula reads it:
// FORCOUNT the client's markup (Integer), FORCOUNT_K = 1 + markup / 100
// (Number: a markup of 10 gives 1.1) and DELAY the client's deferral in days
// (Integer).

#include <cstdint>
#include <functional>
#include <string>

#include "engine/expr/ExpUserDefFieldVar.h"

class TExpUserLink;

class TExpForcount : public TUserDefFieldVar {
public:
    using Source = std::function<int32_t()>;
    explicit TExpForcount(Source markup = {});
    void SetSource(Source markup) { markup_ = std::move(markup); }
    TExpValue Evaluate(TExpContext& context, std::string& buffer) override;

private:
    Source markup_;
};

class TExpForcountK : public TUserDefFieldVar {
public:
    using Source = std::function<int32_t()>;
    explicit TExpForcountK(Source markup = {});
    void SetSource(Source markup) { markup_ = std::move(markup); }
    TExpValue Evaluate(TExpContext& context, std::string& buffer) override;

private:
    Source markup_;
};

class TExpDelay : public TUserDefFieldVar {
public:
    using Source = std::function<int32_t()>;
    explicit TExpDelay(Source delay = {});
    void SetSource(Source delay) { delay_ = std::move(delay); }
    TExpValue Evaluate(TExpContext& context, std::string& buffer) override;

private:
    Source delay_;
};

// Adds FORCOUNT and FORCOUNT_K (both from markup) and DELAY to a table's link.
void AddFormulaVariables(TExpUserLink& link, TExpForcount::Source markup, TExpDelay::Source delay);
