/*
 * Implements a call node. Evaluate records the context and hands control to the function body. The
 * body then pulls its arguments through Argument and writes its text result into ReserveText's
 * buffer. Depth is the deepest argument plus one.
 */
#include "engine/expr/ExpFunction.h"

#include <algorithm>

#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"

namespace {

// Storage above this is given back once a later result is small again.
constexpr size_t kKeptCapacity = size_t{1} << 20;

}  // namespace

TExpFunction::TExpFunction(std::string name, std::shared_ptr<TUserDefFunction> function,
                           std::vector<std::unique_ptr<TExpNode>> arguments)
    : name_(std::move(name)), function_(std::move(function)), arguments_(std::move(arguments)) {
    // A call with no arguments keeps the depth_ it starts with.
    for (const auto& argument : arguments_) depth_ = std::max(depth_, argument->Depth() + 1);
}

TExpValue TExpFunction::Evaluate(TExpContext& context) {
    // Stored so that Argument, Context and ReserveText can reach this evaluation's context while
    // the body runs.
    context_ = &context;
    return function_->Evaluate(*this);
}

void TExpFunction::Render(std::string& out) const {
    out += name_;
    out += '(';
    for (size_t i = 0; i < arguments_.size(); ++i) {
        if (i > 0) out += ", ";
        arguments_[i]->Render(out);
    }
    out += ')';
}

TExpValue TExpFunction::Argument(size_t index, TExpType required) {
    const TExpValue value =
        index < arguments_.size() ? arguments_[index]->Evaluate(*context_) : TExpValue::Empty();
    if (required != TExpType::Any && value.type != required &&
        !(ExpIsNumeric(value.type) && ExpIsNumeric(required)))
        throw EDbfExpression(FormatMessage("%s needed for Argument %d of %s", ExpTypeName(required),
                                           static_cast<int>(index) + 1, name_.c_str()));
    return value;
}

char* TExpFunction::ReserveText(size_t length) {
    // Charging before resizing means an oversized result raises before any memory is allocated.
    context_->Charge(length);
    // Frees a buffer that grew past 1 MiB once a result fits in 1 MiB again; for example, a
    // capacity of 4 MiB followed by a 10-byte result releases the storage.
    if (buffer_.capacity() > kKeptCapacity && length <= kKeptCapacity) std::string().swap(buffer_);
    buffer_.resize(length);
    return buffer_.data();
}
