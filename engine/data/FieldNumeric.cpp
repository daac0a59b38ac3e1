/*
 * Shared base of the number fields. It right-aligns them at construction and builds their display
 * text from an optional format string.
 */
#include "engine/data/FieldNumeric.h"

#include "engine/text/FloatFormat.h"

TNumericField::TNumericField(std::string name, TFieldType type, TFieldKind kind)
    : TField(std::move(name), type, 0, kind) {
    SetAlignment(taRightJustify);
}

void TNumericField::SetDisplayFormat(const std::string& value) {
    displayFormat_ = value;
    // The display text depends on the format, so a layout change is signalled every time the
    // format is set.
    LayoutChanged();
}

std::string TNumericField::GetDisplayText() const {
    // This test comes first so that FormatFloat never formats the 0 that a null field reads as.
    if (IsNull()) return std::string();
    if (displayFormat_.empty()) return DefaultDisplayText();
    return FormatFloat(displayFormat_, GetAsFloat());
}
