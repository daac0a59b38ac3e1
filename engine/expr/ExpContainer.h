#pragma once
// A parenthesised sub-expression (also the wrapper the compiler puts around a
// NOT that follows other tokens). Evaluates to its inner node.

#include <memory>

#include "engine/expr/ExpNode.h"

class TExpContainer : public TExpNode {
public:
    explicit TExpContainer(std::unique_ptr<TExpNode> inner) : inner_(std::move(inner)) {
        depth_ = inner_->Depth() + 1;
    }
    TExpValue Evaluate(TExpContext& context) override { return inner_->Evaluate(context); }
    bool Constant() const override { return inner_->Constant(); }
    void Render(std::string& out) const override {
        out += '(';
        inner_->Render(out);
        out += ')';
    }

private:
    std::unique_ptr<TExpNode> inner_;
};
