/*
 * Gives every field its shared behaviour: presentation setters that notify the dataset, reads and
 * writes that route through the owning dataset, and default typed accessors that all raise an
 * access error. Subclasses override only the accessors their type supports, and the rest keep
 * raising. SetValue picks the setter from the value's kind, so every write ends in a subclass
 * setter and then in SetData. DisplayText and Text let OnGetText replace what the subclass
 * produced.
 */
#include "engine/data/Field.h"

#include <limits>

#include "engine/data/DataSet.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"

TField::TField(std::string name, TFieldType type, int size, TFieldKind kind)
    : fieldName_(std::move(name)), dataType_(type), size_(size), fieldKind_(kind) {}

void TField::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    LayoutChanged();
}

const std::string& TField::DisplayLabel() const {
    return displayLabel_.empty() ? fieldName_ : displayLabel_;
}

void TField::SetDisplayLabel(const std::string& value) {
    displayLabel_ = value;
    LayoutChanged();
}

void TField::SetDisplayWidth(int value) {
    displayWidth_ = value;
    LayoutChanged();
}

void TField::SetAlignment(TAlignment value) {
    alignment_ = value;
    LayoutChanged();
}

void TField::LayoutChanged() {
    if (dataSet_ != nullptr) dataSet_->FieldLayoutChanged();
}

TFieldValue TField::GetData() const {
    // While OnValidate runs, pending_ points at the candidate value, so the field shows it before
    // it is stored.
    if (pending_ != nullptr) return *pending_;
    // A field not attached to a dataset reads as null.
    return dataSet_ != nullptr ? dataSet_->GetFieldValue(*this) : TFieldValue();
}

void TField::SetData(const TFieldValue& value) {
    if (dataSet_ == nullptr)
        throw EDatabaseError(FormatMessage("Field '%s' has no dataset", DisplayName().c_str()));
    dataSet_->SetFieldValue(*this, value);
}

int32_t TField::AsInteger() const {
    // Reads through the 64-bit accessor and then checks the 32-bit range: 3000000000 raises an
    // error, and -2147483648 passes.
    const int64_t value = GetAsLargeInt();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw EDatabaseError(
            FormatMessage("'%s' is not a valid integer value", GetAsString().c_str()));
    return static_cast<int32_t>(value);
}

void TField::SetValue(const TFieldValue& value) {
    switch (value.kind()) {
        case TFieldValue::Kind::Null:
            // Null goes through Clear, which stores a null value through SetData.
            Clear();
            break;
        case TFieldValue::Kind::Boolean:
            SetAsBooleanImpl(value.Boolean());
            break;
        case TFieldValue::Kind::Integer:
            SetAsLargeIntImpl(value.Integer());
            break;
        case TFieldValue::Kind::Float:
            SetAsFloatImpl(value.Number());
            break;
        case TFieldValue::Kind::DateTime:
            // DateTime values carry their day count as a number and take the DateTime setter, not
            // the Float one.
            SetAsDateTimeImpl(value.Number());
            break;
        case TFieldValue::Kind::String:
            SetAsStringImpl(value.Text());
            break;
    }
}

std::string TField::DisplayText() const {
    std::string text = GetDisplayText();
    // OnGetText takes a non-const field, hence the const_cast; the bool tells the handler whether
    // display text (true) or edit text (false) is wanted.
    if (OnGetText) OnGetText(const_cast<TField&>(*this), text, true);
    return text;
}

std::string TField::Text() const {
    std::string text = GetAsString();
    if (OnGetText) OnGetText(const_cast<TField&>(*this), text, false);
    return text;
}

std::string TField::GetAsString() const {
    // Every default accessor raises the access error; a subclass overrides only the conversions
    // its type offers.
    AccessError("String");
}
void TField::SetAsStringImpl(const std::string&) {
    AccessError("String");
}
int64_t TField::GetAsLargeInt() const {
    AccessError("Integer");
}
void TField::SetAsLargeIntImpl(int64_t) {
    AccessError("Integer");
}
double TField::GetAsFloat() const {
    AccessError("Float");
}
void TField::SetAsFloatImpl(double) {
    AccessError("Float");
}
bool TField::GetAsBoolean() const {
    AccessError("Boolean");
}
void TField::SetAsBooleanImpl(bool) {
    AccessError("Boolean");
}
double TField::GetAsDateTime() const {
    AccessError("DateTime");
}
void TField::SetAsDateTimeImpl(double) {
    AccessError("DateTime");
}

void TField::AccessError(const char* typeName) const {
    throw EDatabaseError(
        FormatMessage("Cannot access field '%s' as type %s", DisplayName().c_str(), typeName));
}

void TField::RangeError(const std::string& value, const std::string& min,
                        const std::string& max) const {
    throw EDatabaseError(
        FormatMessage("%s is not a valid value for field '%s'. The allowed range is %s to %s",
                      value.c_str(), DisplayName().c_str(), min.c_str(), max.c_str()));
}
