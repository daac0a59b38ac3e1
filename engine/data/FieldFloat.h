#pragma once
// Floating-point number fields. Text is the shortest form of at most 15
// significant digits with "." as the decimal point; AsInteger rounds to the
// nearest integer, an exact half to the even neighbour. Null reads as 0 and
// as empty text. A currency field is a float field shown with two decimals
// when it has no display format.

#include "engine/data/FieldNumeric.h"

class TFloatField : public TNumericField {
public:
    explicit TFloatField(std::string name, TFieldKind kind = fkData);

protected:
    TFloatField(std::string name, TFieldType type, TFieldKind kind);

    std::string GetAsString() const override;
    void SetAsStringImpl(const std::string& value) override;
    int64_t GetAsLargeInt() const override;
    void SetAsLargeIntImpl(int64_t value) override;
    double GetAsFloat() const override;
    void SetAsFloatImpl(double value) override;
};

class TCurrencyField : public TFloatField {
public:
    explicit TCurrencyField(std::string name, TFieldKind kind = fkData);

protected:
    std::string DefaultDisplayText() const override;
};
