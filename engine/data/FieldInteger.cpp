/*
 * A single class handles the 16-, 32- and 64-bit whole-number fields, using the range bounds fixed
 * at construction. Every setter ends in SetAsLargeIntImpl, which checks minValue_ and maxValue_
 * before storing an int64. Text is parsed with TextToInt64, and floats are rounded half to even
 * through RoundToInt64 before the same range check.
 */
#include "engine/data/FieldInteger.h"

#include <cmath>
#include <limits>

#include "engine/base/Exception.h"
#include "engine/data/FieldConvert.h"
#include "engine/base/MessageFormat.h"

TIntegerField::TIntegerField(std::string name, TFieldKind kind)
    : TIntegerField(std::move(name), ftInteger, kind, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max()) {}

TIntegerField::TIntegerField(std::string name, TFieldType type, TFieldKind kind, int64_t minValue,
                             int64_t maxValue)
    : TNumericField(std::move(name), type, kind), minValue_(minValue), maxValue_(maxValue) {}

TSmallintField::TSmallintField(std::string name, TFieldKind kind)
    : TIntegerField(std::move(name), ftSmallint, kind, std::numeric_limits<int16_t>::min(),
                    std::numeric_limits<int16_t>::max()) {}

TLargeintField::TLargeintField(std::string name, TFieldKind kind)
    : TIntegerField(std::move(name), ftLargeint, kind, std::numeric_limits<int64_t>::min(),
                    std::numeric_limits<int64_t>::max()) {}

std::string TIntegerField::GetAsString() const {
    const TFieldValue value = GetData();
    return value.IsNull() ? std::string() : Int64ToText(value.Integer());
}

void TIntegerField::SetAsStringImpl(const std::string& value) {
    if (value.find_first_not_of(' ') == std::string::npos) {
        SetData(TFieldValue());
        return;
    }
    int64_t parsed = 0;
    if (!TextToInt64(value, parsed))
        throw EDatabaseError(FormatMessage("'%s' is not a valid integer value", value.c_str()));
    SetAsLargeIntImpl(parsed);
}

int64_t TIntegerField::GetAsLargeInt() const {
    const TFieldValue value = GetData();
    return value.IsNull() ? 0 : value.Integer();
}

void TIntegerField::SetAsLargeIntImpl(int64_t value) {
    // For example, a smallint given 40000 is above 32767, so RangeError gets the value and both
    // bounds as text. For a largeint this test can never be true, because its bounds are the full
    // int64 range.
    if (value < minValue_ || value > maxValue_)
        RangeError(Int64ToText(value), Int64ToText(minValue_), Int64ToText(maxValue_));
    SetData(value);
}

double TIntegerField::GetAsFloat() const {
    // Values above 2^53 in magnitude can lose precision when converted to double.
    return static_cast<double>(GetAsLargeInt());
}

void TIntegerField::SetAsFloatImpl(double value) {
    int64_t rounded = 0;
    // Rounding fails for NaN, infinities and values outside int64. After rounding, the field's own
    // range still applies: on a smallint, 32767.4 rounds to 32767 and is accepted, but 32767.5
    // rounds to the even neighbour 32768 and is refused.
    if (!RoundToInt64(value, rounded))
        RangeError(std::isnan(value) ? "NAN" : DoubleToText(value), Int64ToText(minValue_),
                   Int64ToText(maxValue_));
    SetAsLargeIntImpl(rounded);
}

int TIntegerField::DefaultWidth() const {
    // Each width is the length of the type's most negative value with its sign: -32768 is 6
    // characters, -2147483648 is 11 and -9223372036854775808 is 20.
    switch (DataType()) {
        case ftSmallint:
            return 6;
        case ftLargeint:
            return 20;
        default:
            return 11;
    }
}
