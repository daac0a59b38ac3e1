/*
 * Stores blob and memo contents as one text value: an empty write stores null, a null read gives
 * empty text, and the grid text shows only whether content exists.
 */
#include "engine/data/FieldBlob.h"

TBlobField::TBlobField(std::string name, TFieldKind kind)
    : TBlobField(std::move(name), ftBlob, kind) {}

TBlobField::TBlobField(std::string name, TFieldType type, TFieldKind kind)
    : TField(std::move(name), type, 0, kind) {}

TMemoField::TMemoField(std::string name, TFieldKind kind)
    : TBlobField(std::move(name), ftMemo, kind) {}

std::string TBlobField::GetAsString() const {
    const TFieldValue value = GetData();
    return value.IsNull() ? std::string() : value.Text();
}

void TBlobField::SetAsStringImpl(const std::string& value) {
    if (value.empty()) {
        SetData(TFieldValue());
    } else {
        SetData(value);
    }
}

std::string TBlobField::GetDisplayText() const {
    const bool memo = DataType() == ftMemo;
    // Lower case marks a null value and upper case a value with content; the content itself is
    // never shown.
    if (IsNull()) return memo ? "(memo)" : "(blob)";
    return memo ? "(MEMO)" : "(BLOB)";
}
