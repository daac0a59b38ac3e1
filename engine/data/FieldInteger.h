#pragma once
// Whole-number fields: small integer (16-bit), integer (32-bit) and large
// integer (64-bit). Floats are rounded to the nearest integer, an exact half
// to the even neighbour; a value outside the type's range raises
// "%s is not a valid value for field '%s'. The allowed range is %s to %s".
// Null reads as 0 and as empty text.

#include "engine/data/FieldNumeric.h"

class TIntegerField : public TNumericField {
public:
    explicit TIntegerField(std::string name, TFieldKind kind = fkData);

    int64_t MinValue() const { return minValue_; }
    int64_t MaxValue() const { return maxValue_; }

protected:
    TIntegerField(std::string name, TFieldType type, TFieldKind kind, int64_t minValue,
                  int64_t maxValue);

    std::string GetAsString() const override;
    void SetAsStringImpl(const std::string& value) override;
    int64_t GetAsLargeInt() const override;
    void SetAsLargeIntImpl(int64_t value) override;
    double GetAsFloat() const override;
    void SetAsFloatImpl(double value) override;
    int DefaultWidth() const override;

private:
    int64_t minValue_;
    int64_t maxValue_;
};

class TSmallintField : public TIntegerField {
public:
    explicit TSmallintField(std::string name, TFieldKind kind = fkData);
};

class TLargeintField : public TIntegerField {
public:
    explicit TLargeintField(std::string name, TFieldKind kind = fkData);
};
