#pragma once
// What one evaluation runs against: the record it reads, the table link that
// carries the table settings, and the running total of text it has produced,
// which keeps a single evaluation below kExpMaxTextBytes.

#include <cstddef>

#include "engine/expr/ExpLimits.h"

class TExpTableAccess;
class TExpUserLink;

class TExpContext {
public:
    const TExpTableAccess* record = nullptr;
    const TExpUserLink* link = nullptr;

    // Starts a new evaluation.
    void Reset() { used_ = 0; }

    // Accounts for `bytes` of text about to be produced; raises EDbfExpression
    // when the evaluation would pass its bound.
    void Charge(size_t bytes);
    // Text accounted for so far in this evaluation.
    size_t Used() const { return used_; }

    // A length given as a number by the expression (SPACE(n), PADL(x, n)...)
    // as a count: negative or not a number gives 0, fractions are cut off,
    // more than an evaluation may produce raises the same error as Charge.
    static size_t Count(double count);

    // True when the link says the table stores OEM text.
    bool Oem() const;

private:
    size_t used_ = 0;
};
