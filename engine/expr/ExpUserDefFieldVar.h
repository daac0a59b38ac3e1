#pragma once
// A named variable an expression can read: a table field, a global constant
// (TRUE, FALSE, PI) or a value the program supplies (such as a client's
// markup). The name may hold several names separated by ";"; each is
// registered. The base class yields no value (type Empty).

#include <string>
#include <vector>

#include "engine/expr/ExpContext.h"
#include "engine/expr/ExpValue.h"

class TUserDefFieldVar {
public:
    explicit TUserDefFieldVar(std::string name, int width = 0, int decimals = 0)
        : name_(std::move(name)), width_(width), decimals_(decimals) {}
    virtual ~TUserDefFieldVar() = default;

    const std::string& Name() const { return name_; }
    // The names to register: split at ";", trimmed, upper case, empty ones dropped.
    std::vector<std::string> Names() const;

    int Width() const { return width_; }
    int Decimals() const { return decimals_; }
    void SetWidth(int width) { width_ = width; }
    void SetDecimals(int decimals) { decimals_ = decimals; }

    // The current value. Text may point into `buffer` (owned by the reference
    // node, reused between evaluations) or into storage that outlives the call.
    virtual TExpValue Evaluate(TExpContext& context, std::string& buffer);

private:
    std::string name_;
    int width_;
    int decimals_;
};
