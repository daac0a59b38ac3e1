#pragma once
// A function call node: the function found at compile time and its argument
// nodes in order. Functions fetch their arguments through it: Argument(i, T)
// evaluates argument i (0-based) and checks its type against T, raising
// "%s needed for Argument %d of %s" on a mismatch (a missing argument has
// type Empty; the numeric family counts as one type; Any accepts anything).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/ExpNode.h"
#include "engine/expr/ExpUserDefFunction.h"

class TExpFunction : public TExpNode {
public:
    TExpFunction(std::string name, std::shared_ptr<TUserDefFunction> function,
                 std::vector<std::unique_ptr<TExpNode>> arguments);

    TExpValue Evaluate(TExpContext& context) override;
    void Render(std::string& out) const override;

    const std::string& Name() const { return name_; }
    size_t ArgumentCount() const { return arguments_.size(); }
    bool HasArgument(size_t index) const { return index < arguments_.size(); }
    TExpValue Argument(size_t index, TExpType required);

    // During Evaluate: the evaluation's context.
    TExpContext& Context() { return *context_; }

    // Room for a text result of `length` bytes in the call's own buffer
    // (charged against the evaluation's bound); the returned view stays valid
    // until the call is evaluated again.
    char* ReserveText(size_t length);
    std::string_view ResultText() const { return buffer_; }
    TExpValue TextResult() const { return TExpValue::Text(buffer_); }
    // Two buffers for work text (not part of the result).
    std::string& Scratch(int which = 0) { return scratch_[which & 1]; }

private:
    std::string name_;
    std::shared_ptr<TUserDefFunction> function_;
    std::vector<std::unique_ptr<TExpNode>> arguments_;
    TExpContext* context_ = nullptr;
    std::string buffer_;
    std::string scratch_[2];
};
