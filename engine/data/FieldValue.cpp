/*
 * Number converts an Integer to double and unwraps a DateTime. Every other kind falls to
 * std::get<double>, which throws std::bad_variant_access unless the value is a Float.
 */
#include "engine/data/FieldValue.h"

double TFieldValue::Number() const {
    switch (kind()) {
        case Kind::Integer:
            return static_cast<double>(std::get<int64_t>(value_));
        case Kind::DateTime:
            return std::get<DateTimeValue>(value_).days;
        default:
            return std::get<double>(value_);
    }
}
