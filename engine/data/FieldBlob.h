#pragma once
// Binary large object and memo (long text) fields. The value is the whole
// content; empty content is null. They show as "(BLOB)" / "(MEMO)" in grids,
// in lower case when null, and are read in full through AsString.

#include "engine/data/Field.h"

class TBlobField : public TField {
public:
    explicit TBlobField(std::string name, TFieldKind kind = fkData);

protected:
    TBlobField(std::string name, TFieldType type, TFieldKind kind);

    std::string GetAsString() const override;
    void SetAsStringImpl(const std::string& value) override;
    std::string GetDisplayText() const override;
};

class TMemoField : public TBlobField {
public:
    explicit TMemoField(std::string name, TFieldKind kind = fkData);
};
