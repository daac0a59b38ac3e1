#pragma once
// An operator node: the binary operators and the prefix NOT, with the
// compare settings of the handler that compiled it. Evaluation takes the
// right operand first, then the left; the result has the right operand's
// type except for comparisons, $, ==, AND, OR and NOT, which give Boolean.

#include <memory>
#include <string>
#include <string_view>

#include "engine/expr/ExpNode.h"
#include "engine/expr/ExpTextCompare.h"

enum class TExpOperatorKind {
    Power,
    Multiply,
    Divide,
    Add,
    Subtract,
    Equal,
    NotEqual,
    Greater,
    Less,
    GreaterEqual,
    LessEqual,
    Contains,    // $
    ExactEqual,  // ==: parsed, refused for every operand type
    Not,
    And,
    Or,
};

// Binding level (lower binds tighter): ^ 2, * / 3, + - 4, comparisons 5,
// NOT 6, AND 7, OR 8.
int ExpPrecedence(TExpOperatorKind kind);
// The canonical text: "=", "#", ">=", "in string", "exactly equal", ".AND."...
const char* ExpOperatorText(TExpOperatorKind kind);

class TExpOperator : public TExpNode {
public:
    TExpOperator(TExpOperatorKind kind, const TExpCompareSettings& settings)
        : kind_(kind), settings_(settings) {}

    TExpValue Evaluate(TExpContext& context) override;
    void Render(std::string& out) const override;

    TExpOperatorKind Kind() const { return kind_; }
    // Operands are given once, while compiling.
    void SetOperands(std::unique_ptr<TExpNode> left, std::unique_ptr<TExpNode> right);

private:
    TExpValue Numeric(const TExpValue& left, const TExpValue& right);
    TExpValue Logical(const TExpValue& left, const TExpValue& right);
    TExpValue Textual(const TExpValue& left, const TExpValue& right, TExpContext& context);

    TExpOperatorKind kind_;
    TExpCompareSettings settings_;
    std::unique_ptr<TExpNode> left_;
    std::unique_ptr<TExpNode> right_;
    std::string buffer_;   // text results
    std::string scratch_;  // work copy of the right side for compares
};
