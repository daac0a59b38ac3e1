/*
 * Enforces the per-evaluation text bound and turns numeric lengths into counts, raising the same
 * "too long" error in both cases.
 */
#include "engine/expr/ExpContext.h"

#include <cmath>

#include "engine/base/Exception.h"
#include "engine/expr/ExpUserLink.h"
#include "engine/base/MessageFormat.h"

namespace {

[[noreturn]] void TooLong() {
    throw EDbfExpression(FormatMessage("Expression result longer than %u bytes",
                                       static_cast<unsigned>(kExpMaxTextBytes)));
}

}  // namespace

void TExpContext::Charge(size_t bytes) {
    // Written as a subtraction so that used_ + bytes can never overflow; this relies on used_
    // staying at or below kExpMaxTextBytes.
    if (bytes > kExpMaxTextBytes - used_) TooLong();
    used_ += bytes;
}

size_t TExpContext::Count(double count) {
    // NaN also fails the test and gives 0.
    if (!(count > 0)) return 0;
    if (count > static_cast<double>(kExpMaxTextBytes)) TooLong();
    return static_cast<size_t>(count);
}

bool TExpContext::Oem() const {
    return link != nullptr && link->TranslateASCII();
}
