#pragma once
// Constant folding. A call of a pure function (TUserDefFunction::Pure) or an
// operator whose operands are all constant gives the same value on every
// record, so the compiler evaluates it once and puts a TExpConstant in its
// place: UPPER("*abc*") in a filter is then not recomputed for each of the
// table's records.
//
// The folded node keeps the sub-tree it replaces, so the expression renders
// as written and behaves as before in every respect the tree could show:
// it charges the text the sub-tree produced against the evaluation's bound,
// and when the table's code page setting (which the case functions follow)
// is not the one folded under, it evaluates the sub-tree again. A sub-tree
// whose evaluation fails is not folded; it fails at evaluation as before.

#include <memory>
#include <string>

#include "engine/expr/ExpNode.h"

class TExpUserLink;

class TExpConstant : public TExpNode {
public:
    TExpConstant(std::unique_ptr<TExpNode> original, const TExpValue& value, size_t charged,
                 bool oem);

    TExpValue Evaluate(TExpContext& context) override;
    void Render(std::string& out) const override { original_->Render(out); }
    bool Constant() const override { return true; }

private:
    std::unique_ptr<TExpNode> original_;
    TExpValue value_;
    std::string text_;
    size_t charged_;
    bool oem_;
};

// node folded when it is constant-valued by construction (the caller decides
// that from its kind and its children); otherwise node itself.
std::unique_ptr<TExpNode> ExpFold(std::unique_ptr<TExpNode> node, const TExpUserLink* link);
