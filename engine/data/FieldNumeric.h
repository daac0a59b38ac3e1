#pragma once
// Common ground of the number fields: right-aligned, and shown through an
// optional display format in the FormatFloat language ("#", "0.00;;''").

#include "engine/data/Field.h"

class TNumericField : public TField {
public:
    const std::string& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const std::string& value);

protected:
    TNumericField(std::string name, TFieldType type, TFieldKind kind);

    // Null shows as empty text; otherwise the display format, or
    // DefaultDisplayText() when there is none.
    std::string GetDisplayText() const override;
    virtual std::string DefaultDisplayText() const { return GetAsString(); }

private:
    std::string displayFormat_;
};
