/*
 * Float and currency fields keep a double in TFieldValue. The text and integer setters convert
 * their input and then call SetAsFloatImpl, which refuses NaN and infinities, so only finite
 * numbers are stored. Reading as an integer rounds through RoundToInt64.
 */
#include "engine/data/FieldFloat.h"

#include <cmath>

#include "engine/base/Exception.h"
#include "engine/data/FieldConvert.h"
#include "engine/text/FloatFormat.h"
#include "engine/base/MessageFormat.h"

TFloatField::TFloatField(std::string name, TFieldKind kind)
    : TFloatField(std::move(name), ftFloat, kind) {}

TFloatField::TFloatField(std::string name, TFieldType type, TFieldKind kind)
    : TNumericField(std::move(name), type, kind) {}

TCurrencyField::TCurrencyField(std::string name, TFieldKind kind)
    : TFloatField(std::move(name), ftCurrency, kind) {}

std::string TFloatField::GetAsString() const {
    const TFieldValue value = GetData();
    return value.IsNull() ? std::string() : DoubleToText(value.Number());
}

void TFloatField::SetAsStringImpl(const std::string& value) {
    // Text that is empty or all blanks clears the field to null instead of raising a parse error.
    if (value.find_first_not_of(' ') == std::string::npos) {
        SetData(TFieldValue());
        return;
    }
    double parsed = 0;
    if (!TextToDouble(value, parsed))
        throw EDatabaseError(
            FormatMessage("'%s' is not a valid floating point value", value.c_str()));
    SetAsFloatImpl(parsed);
}

int64_t TFloatField::GetAsLargeInt() const {
    const double value = GetAsFloat();
    int64_t rounded = 0;
    // Ties go to the even neighbour, so 2.5 reads as 2 and 3.5 as 4. A null field reads as 0 here,
    // because GetAsFloat gives 0 for null.
    if (!RoundToInt64(value, rounded))
        throw EDatabaseError(
            FormatMessage("'%s' is not a valid integer value", DoubleToText(value).c_str()));
    return rounded;
}

void TFloatField::SetAsLargeIntImpl(int64_t value) {
    // The conversion to double rounds integers above 2^53, for example 2^53 + 1 is stored as 2^53.
    SetAsFloatImpl(static_cast<double>(value));
}

double TFloatField::GetAsFloat() const {
    const TFieldValue value = GetData();
    return value.IsNull() ? 0.0 : value.Number();
}

void TFloatField::SetAsFloatImpl(double value) {
    if (!std::isfinite(value))
        throw EDatabaseError(FormatMessage("'%s' is not a valid floating point value",
                                           std::isnan(value) ? "NAN" : "INF"));
    SetData(value);
}

std::string TCurrencyField::DefaultDisplayText() const {
    // GetDisplayText calls this only when no display format is set, and only for a non-null value.
    return FormatFloat("0.00", GetAsFloat());
}
