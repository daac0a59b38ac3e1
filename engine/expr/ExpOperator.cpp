/*
 * Evaluate checks that operands exist, evaluates the right operand before the left, refuses
 * mismatched types unless both are numeric, and dispatches on the right operand's type to Numeric,
 * Logical or Textual. Each of these switches on kind_ and throws EDbfExpression via Required for
 * kinds foreign to that type. Text work uses the node's own buffer_ and scratch_, so evaluation
 * changes node members.
 */
#include "engine/expr/ExpOperator.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Exception.h"
#include "engine/expr/ExpTextSearch.h"
#include "engine/base/MessageFormat.h"

namespace {

[[noreturn]] void Required(const char* what) {
    throw EDbfExpression(FormatMessage("A %s value is required but invalid", what));
}

// Relies on enum order: Equal through LessEqual must stay contiguous.
bool IsComparison(TExpOperatorKind kind) {
    return kind >= TExpOperatorKind::Equal && kind <= TExpOperatorKind::LessEqual;
}

// Less and LessEqual are negations, so a NaN difference makes them true while Equal, Greater and
// GreaterEqual are false.
bool Compare(TExpOperatorKind kind, double d) {
    switch (kind) {
        case TExpOperatorKind::Equal:
            return d == 0;
        case TExpOperatorKind::NotEqual:
            return d != 0;
        case TExpOperatorKind::Greater:
            return d > 0;
        case TExpOperatorKind::Less:
            return !(d >= 0);
        case TExpOperatorKind::GreaterEqual:
            return d >= 0;
        case TExpOperatorKind::LessEqual:
            return !(d > 0);
        default:
            return false;
    }
}

// left ^ right: the left operand multiplied by itself (integer part of right
// - 1) times. Exponents below 1 (and very large ones, where repeated
// multiplication would only take long) use the library power of the integer
// part: 1 for 0, reciprocals for negative exponents.
double Power(double base, double exponent) {
    // Example: 2 ^ 3.7 truncates to 3 and multiplies to 8; 2 ^ -1.5 truncates to -1 and pow gives
    // 0.5; a NaN exponent also fails n >= 1 and goes to pow.
    const double n = std::trunc(exponent);
    if (!(n >= 1) || n > 1024) return std::pow(base, n);
    double result = base;
    for (int i = 1; i < static_cast<int>(n); ++i) result *= base;
    return result;
}

}  // namespace

// Kinds not listed, the comparisons plus Contains and ExactEqual, all share level 5.
int ExpPrecedence(TExpOperatorKind kind) {
    switch (kind) {
        case TExpOperatorKind::Power:
            return 2;
        case TExpOperatorKind::Multiply:
        case TExpOperatorKind::Divide:
            return 3;
        case TExpOperatorKind::Add:
        case TExpOperatorKind::Subtract:
            return 4;
        case TExpOperatorKind::Not:
            return 6;
        case TExpOperatorKind::And:
            return 7;
        case TExpOperatorKind::Or:
            return 8;
        default:
            return 5;
    }
}

const char* ExpOperatorText(TExpOperatorKind kind) {
    switch (kind) {
        case TExpOperatorKind::Power:
            return "^";
        case TExpOperatorKind::Multiply:
            return "*";
        case TExpOperatorKind::Divide:
            return "/";
        case TExpOperatorKind::Add:
            return "+";
        case TExpOperatorKind::Subtract:
            return "-";
        case TExpOperatorKind::Equal:
            return "=";
        case TExpOperatorKind::NotEqual:
            return "#";
        case TExpOperatorKind::Greater:
            return ">";
        case TExpOperatorKind::Less:
            return "<";
        case TExpOperatorKind::GreaterEqual:
            return ">=";
        case TExpOperatorKind::LessEqual:
            return "<=";
        case TExpOperatorKind::Contains:
            return "in string";
        case TExpOperatorKind::ExactEqual:
            return "exactly equal";
        case TExpOperatorKind::Not:
            return ".NOT.";
        case TExpOperatorKind::And:
            return ".AND.";
        case TExpOperatorKind::Or:
            return ".OR.";
    }
    return "?";
}

void TExpOperator::SetOperands(std::unique_ptr<TExpNode> left, std::unique_ptr<TExpNode> right) {
    left_ = std::move(left);
    right_ = std::move(right);
    // A missing operand counts as depth 0, so a leaf left and a depth-3 right give 4; the parser
    // checks the result against kExpMaxDepth.
    depth_ = 1 + std::max(left_ ? left_->Depth() : 0, right_ ? right_->Depth() : 0);
}

// An absent side is left out along with its space, so a NOT renders as ".NOT. X".
void TExpOperator::Render(std::string& out) const {
    if (left_) {
        left_->Render(out);
        out += ' ';
    }
    out += ExpOperatorText(kind_);
    if (right_) {
        out += ' ';
        right_->Render(out);
    }
}

TExpValue TExpOperator::Evaluate(TExpContext& context) {
    // Only NOT may lack a left operand; the parser never gives a NOT one.
    if (!right_ || (kind_ != TExpOperatorKind::Not && !left_))
        throw EDbfExpression(
            FormatMessage("Target value missing for %s operation", ExpOperatorText(kind_)));

    const TExpValue right = right_->Evaluate(context);
    if (kind_ == TExpOperatorKind::Not) {
        if (right.type != TExpType::Boolean) Required("boolean");
        return TExpValue::Boolean(!right.boolean);
    }
    const TExpValue left = left_->Evaluate(context);
    // So text against a number throws here, before any kind-specific check.
    if (left.type != right.type && !(ExpIsNumeric(left.type) && ExpIsNumeric(right.type)))
        throw EDbfExpression("The two sides of an operation do not match");

    if (ExpIsNumeric(right.type)) return Numeric(left, right);
    if (right.type == TExpType::Boolean) return Logical(left, right);
    if (ExpIsText(right.type)) return Textual(left, right, context);
    // Required is [[noreturn]], so no return is needed after it.
    Required("assigned");
}

TExpValue TExpOperator::Numeric(const TExpValue& left, const TExpValue& right) {
    const double l = left.number, r = right.number;
    // Comparisons use the difference: left 3 and right 5 give -2, so Less is true. Arithmetic
    // results keep the right operand's type.
    if (IsComparison(kind_)) return TExpValue::Boolean(Compare(kind_, l - r));
    switch (kind_) {
        case TExpOperatorKind::Add:
            return TExpValue::Numeric(l + r, right.type);
        case TExpOperatorKind::Subtract:
            return TExpValue::Numeric(l - r, right.type);
        case TExpOperatorKind::Multiply:
            return TExpValue::Numeric(l * r, right.type);
        case TExpOperatorKind::Divide:
            // Division by zero throws rather than yielding infinity or NaN: 0/0 and NaN/0 give the
            // invalid-operation message, other left values the division-by-zero one.
            if (r == 0)
                throw EDbfExpression(l == 0 || std::isnan(l) ? "Invalid floating point operation"
                                                             : "Floating point division by zero");
            return TExpValue::Numeric(l / r, right.type);
        case TExpOperatorKind::Power:
            return TExpValue::Numeric(Power(l, r), right.type);
        // AND and OR on numbers ask for a boolean; every other kind left, including $ and ==, gets
        // the generic message.
        case TExpOperatorKind::And:
        case TExpOperatorKind::Or:
            Required("boolean");
        default:
            Required("assigned");
    }
}

// Only =, #, AND and OR apply to booleans; ordering comparisons such as > fall to default and
// throw.
TExpValue TExpOperator::Logical(const TExpValue& left, const TExpValue& right) {
    switch (kind_) {
        case TExpOperatorKind::Equal:
            return TExpValue::Boolean(left.boolean == right.boolean);
        case TExpOperatorKind::NotEqual:
            return TExpValue::Boolean(left.boolean != right.boolean);
        case TExpOperatorKind::And:
            return TExpValue::Boolean(left.boolean && right.boolean);
        case TExpOperatorKind::Or:
            return TExpValue::Boolean(left.boolean || right.boolean);
        case TExpOperatorKind::Add:
        case TExpOperatorKind::Subtract:
        case TExpOperatorKind::Multiply:
        case TExpOperatorKind::Divide:
        case TExpOperatorKind::Power:
            Required("number");
        default:
            Required("assigned");
    }
}

TExpValue TExpOperator::Textual(const TExpValue& left, const TExpValue& right,
                                TExpContext& context) {
    const std::string_view l = left.text, r = right.text;
    if (IsComparison(kind_)) {
        // A per-call copy lets the context's OEM flag apply without altering settings_.
        TExpCompareSettings settings = settings_;
        settings.oem = context.Oem();
        return TExpValue::Boolean(
            Compare(kind_, ExpCompareText(l, r, settings, buffer_, scratch_)));
    }
    switch (kind_) {
        case TExpOperatorKind::Contains:
            // True when ExpFind, given the right text and then the left, returns a position other
            // than npos.
            return TExpValue::Boolean(ExpFind(r, l) != std::string_view::npos);
        case TExpOperatorKind::Add: {
            // An empty side returns the other text as it is, without charging the context or
            // filling buffer_.
            if (l.empty()) return TExpValue::Text(r, right.type);
            if (r.empty()) return TExpValue::Text(l, right.type);
            context.Charge(l.size() + r.size());
            buffer_.assign(l);
            buffer_.append(r);
            return TExpValue::Text(buffer_, right.type);
        }
        case TExpOperatorKind::Subtract: {
            // Trailing blanks of the left side move behind the right side.
            context.Charge(l.size() + r.size());
            const std::string_view kept = ExpTrimRight(l);
            buffer_.assign(kept);
            buffer_.append(r);
            buffer_.append(l.size() - kept.size(), ' ');
            return TExpValue::Text(buffer_, right.type);
        }
        default:
            Required("assigned");
    }
}
