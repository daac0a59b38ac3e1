/*
 * Replaces a sub-tree whose value cannot change by that value, computed once. ExpFold evaluates
 * the node in a fresh context that carries only the table link. On success it wraps the node, the
 * value, the bytes charged and the OEM setting into a TExpConstant. That node returns the stored
 * value while the code page still matches, and otherwise evaluates the kept sub-tree.
 */
#include "engine/expr/ExpConstant.h"

#include <new>

TExpConstant::TExpConstant(std::unique_ptr<TExpNode> original, const TExpValue& value,
                           size_t charged, bool oem)
    : original_(std::move(original)),
      value_(value),
      text_(value.text),
      charged_(charged),
      oem_(oem) {
    depth_ = original_->Depth();
    // Points the value's text at text_, the copy this node owns, rather than at storage belonging
    // to the evaluated sub-tree.
    value_.text = text_;
}

TExpValue TExpConstant::Evaluate(TExpContext& context) {
    if (context.Oem() != oem_) return original_->Evaluate(context);
    // Charges the same amount the sub-tree charged, so the bound is reached just as it would be
    // without folding.
    if (charged_ != 0) context.Charge(charged_);
    TExpValue value = value_;
    value.text = text_;
    return value;
}

std::unique_ptr<TExpNode> ExpFold(std::unique_ptr<TExpNode> node, const TExpUserLink* link) {
    TExpContext context;
    context.link = link;
    context.Reset();
    TExpValue value;
    try {
        value = node->Evaluate(context);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // Any failure other than running out of memory leaves the node unfolded, so the error is
        // raised at evaluation time as before.
        return node;
    }
    const size_t charged = context.Used();
    const bool oem = context.Oem();
    return std::make_unique<TExpConstant>(std::move(node), value, charged, oem);
}
