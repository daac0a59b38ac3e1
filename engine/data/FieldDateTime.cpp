/*
 * Converts date and date-time field values between text, date-time numbers and the stored DateTime
 * kind of TFieldValue. The text setter parses with TextToDateTime and then goes through
 * SetAsDateTimeImpl, so every write passes the same validity check and a date field loses its time
 * there.
 */
#include "engine/data/FieldDateTime.h"

#include <cmath>

#include "engine/base/Exception.h"
#include "engine/data/FieldConvert.h"
#include "engine/base/MessageFormat.h"

TDateTimeField::TDateTimeField(std::string name, TFieldKind kind)
    : TDateTimeField(std::move(name), ftDateTime, kind) {}

TDateTimeField::TDateTimeField(std::string name, TFieldType type, TFieldKind kind)
    : TField(std::move(name), type, 0, kind) {}

TDateField::TDateField(std::string name, TFieldKind kind)
    : TDateTimeField(std::move(name), ftDate, kind) {}

std::string TDateTimeField::GetAsString() const {
    const TFieldValue value = GetData();
    // Null, or a stored number outside the valid range, gives empty text, because DateTimeToText
    // requires a valid value. Only an ftDateTime field asks for the time part.
    if (value.IsNull() || !IsValidDateTime(value.Number())) return std::string();
    return DateTimeToText(value.Number(), DataType() == ftDateTime);
}

void TDateTimeField::SetAsStringImpl(const std::string& value) {
    // Text that is empty or all blanks clears the field to null instead of failing to parse.
    if (value.find_first_not_of(' ') == std::string::npos) {
        SetData(TFieldValue());
        return;
    }
    // A date field refuses text with a time after the date, because dateOnly is passed to the
    // parser.
    const bool dateOnly = DataType() == ftDate;
    double days = 0;
    if (!TextToDateTime(value, dateOnly, days))
        throw EDatabaseError(FormatMessage(
            dateOnly ? "'%s' is not a valid date" : "'%s' is not a valid date and time",
            value.c_str()));
    SetAsDateTimeImpl(days);
}

double TDateTimeField::GetAsDateTime() const {
    const TFieldValue value = GetData();
    return value.IsNull() ? 0.0 : value.Number();
}

void TDateTimeField::SetAsDateTimeImpl(double value) {
    if (!IsValidDateTime(value))
        throw EDatabaseError(
            FormatMessage("'%s' is not a valid date and time",
                          std::isnan(value) ? "NAN" : DoubleToText(value).c_str()));
    // A date field keeps whole days only, for example 45000.75 is stored as 45000.
    SetData(TFieldValue::DateTime(DataType() == ftDate ? std::trunc(value) : value));
}
