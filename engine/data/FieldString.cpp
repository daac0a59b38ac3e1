/*
 * Text field kept as a string in TFieldValue. Each typed setter turns its value into
 * locale-independent text and goes through SetAsStringImpl, which stores empty text as null and
 * cuts longer text to Size characters. Each typed getter parses the stored text back and raises
 * EDatabaseError when it does not parse.
 */
#include "engine/data/FieldString.h"

#include <cmath>

#include "engine/base/Exception.h"
#include "engine/data/FieldConvert.h"
#include "engine/base/MessageFormat.h"

TStringField::TStringField(std::string name, int size, TFieldKind kind)
    : TField(std::move(name), ftString, size, kind) {}

std::string TStringField::GetAsString() const {
    const TFieldValue value = GetData();
    return value.IsNull() ? std::string() : value.Text();
}

void TStringField::SetAsStringImpl(const std::string& value) {
    // Only the empty string becomes null here, unlike the number fields, so blank text such as " "
    // is stored as it is.
    if (value.empty()) {
        SetData(TFieldValue());
    } else {
        // A Size of 0 means no limit. Utf8Left counts characters, not bytes, so a Size-3 field
        // given "äbcd" keeps "äbc", which is four bytes.
        SetData(Size() > 0 ? Utf8Left(value, static_cast<size_t>(Size())) : value);
    }
}

int64_t TStringField::GetAsLargeInt() const {
    const std::string text = GetAsString();
    int64_t value = 0;
    // A null field reads as empty text, so its integer value comes from parsing "".
    if (!TextToInt64(text, value))
        throw EDatabaseError(FormatMessage("'%s' is not a valid integer value", text.c_str()));
    return value;
}

void TStringField::SetAsLargeIntImpl(int64_t value) {
    SetAsStringImpl(Int64ToText(value));
}

double TStringField::GetAsFloat() const {
    const std::string text = GetAsString();
    double value = 0;
    if (!TextToDouble(text, value))
        throw EDatabaseError(
            FormatMessage("'%s' is not a valid floating point value", text.c_str()));
    return value;
}

void TStringField::SetAsFloatImpl(double value) {
    if (!std::isfinite(value))
        throw EDatabaseError(FormatMessage("'%s' is not a valid floating point value",
                                           std::isnan(value) ? "NAN" : "INF"));
    // The cut to Size applies to numbers too: a Size-3 field given 1234.5 gets the text "1234.5"
    // and stores "123".
    SetAsStringImpl(DoubleToText(value));
}

bool TStringField::GetAsBoolean() const {
    const std::string text = GetAsString();
    // Only the first character counts, so "yes", "True" and "t" read as true, while "1" and "on"
    // read as false.
    return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::SetAsBooleanImpl(bool value) {
    // Writes "T" or "F", which GetAsBoolean reads back as the same value.
    SetAsStringImpl(value ? "T" : "F");
}

double TStringField::GetAsDateTime() const {
    const std::string text = GetAsString();
    double value = 0;
    // dateOnly is false, so text with or without a time part is accepted.
    if (!TextToDateTime(text, false, value))
        throw EDatabaseError(FormatMessage("'%s' is not a valid date and time", text.c_str()));
    return value;
}

void TStringField::SetAsDateTimeImpl(double value) {
    if (!IsValidDateTime(value))
        throw EDatabaseError(
            FormatMessage("'%s' is not a valid date and time", DoubleToText(value).c_str()));
    // withTime is true, so the time is written unless it is midnight, and the result is still cut
    // to Size.
    SetAsStringImpl(DateTimeToText(value, true));
}
