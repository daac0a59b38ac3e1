#pragma once
// Logical field. Its text is "True" or "False"; writing text takes any
// leading part of either word, ignoring case ("t", "FALSE"), and empty text
// clears the field. Null reads as false and as empty text.

#include "engine/data/Field.h"

class TBooleanField : public TField {
public:
    explicit TBooleanField(std::string name, TFieldKind kind = fkData);

protected:
    std::string GetAsString() const override;
    void SetAsStringImpl(const std::string& value) override;
    bool GetAsBoolean() const override;
    void SetAsBooleanImpl(bool value) override;
    int DefaultWidth() const override { return 5; }
};
