#pragma once
// A reference to a field or variable found in a registry at compile time.
// Evaluation asks the variable for its current value; the node lends it a
// buffer for text it has to build (memo text).

#include <memory>
#include <string>

#include "engine/expr/ExpNode.h"
#include "engine/expr/ExpUserDefFieldVar.h"

class TExpFieldVar : public TExpNode {
public:
    TExpFieldVar(std::string name, std::shared_ptr<TUserDefFieldVar> variable)
        : name_(std::move(name)), variable_(std::move(variable)) {}

    TExpValue Evaluate(TExpContext& context) override {
        return variable_->Evaluate(context, buffer_);
    }
    void Render(std::string& out) const override { out += name_; }

    const TUserDefFieldVar& Variable() const { return *variable_; }

private:
    std::string name_;  // as registered: "NAME", "PRICE.NAME"
    std::shared_ptr<TUserDefFieldVar> variable_;
    std::string buffer_;
};
