#pragma once
// Text field of up to Size characters (UTF-8). An empty text is null; longer
// text is cut to Size characters. Numbers and dates read and write as their
// locale-independent text; AsBoolean is true for text starting with T or Y.

#include "engine/data/Field.h"

class TStringField : public TField {
public:
    TStringField(std::string name, int size, TFieldKind kind = fkData);

protected:
    std::string GetAsString() const override;
    void SetAsStringImpl(const std::string& value) override;
    int64_t GetAsLargeInt() const override;
    void SetAsLargeIntImpl(int64_t value) override;
    double GetAsFloat() const override;
    void SetAsFloatImpl(double value) override;
    bool GetAsBoolean() const override;
    void SetAsBooleanImpl(bool value) override;
    double GetAsDateTime() const override;
    void SetAsDateTimeImpl(double value) override;
    int DefaultWidth() const override { return Size() > 0 ? Size() : 20; }
};
