#pragma once
// Date and date-time fields. Values are days since 30 December 1899 with the
// time of day as the fraction; a date field keeps whole days only. Text is
// "dd.mm.yyyy", with " h:mm:ss" after it for a date-time that is not at
// midnight. Null reads as 0 and as empty text.

#include "engine/data/Field.h"

class TDateTimeField : public TField {
public:
    explicit TDateTimeField(std::string name, TFieldKind kind = fkData);

protected:
    TDateTimeField(std::string name, TFieldType type, TFieldKind kind);

    std::string GetAsString() const override;
    void SetAsStringImpl(const std::string& value) override;
    double GetAsFloat() const override { return GetAsDateTime(); }
    void SetAsFloatImpl(double value) override { SetAsDateTimeImpl(value); }
    double GetAsDateTime() const override;
    void SetAsDateTimeImpl(double value) override;
    int DefaultWidth() const override { return DataType() == ftDate ? 10 : 19; }
};

class TDateField : public TDateTimeField {
public:
    explicit TDateField(std::string name, TFieldKind kind = fkData);
};
