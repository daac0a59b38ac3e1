#pragma once
// A node of a compiled expression tree. Each kind evaluates itself against a
// context and renders itself back to canonical text. A node knows the depth
// of the tree below it so that the compiler can refuse trees that would
// recurse too deeply.

#include <string>

#include "engine/expr/ExpContext.h"
#include "engine/expr/ExpValue.h"

class TExpNode {
public:
    virtual ~TExpNode() = default;

    virtual TExpValue Evaluate(TExpContext& context) = 0;
    virtual void Render(std::string& out) const = 0;
    // The value is fixed at compile time (literals, folded sub-trees).
    virtual bool Constant() const { return false; }

    int Depth() const { return depth_; }

protected:
    int depth_ = 1;
};
