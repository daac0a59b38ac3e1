#pragma once
// Writers of new, empty tables. A builder collects field definitions,
// normalises them as tables are created (names upper-cased and cut to ten
// characters, fixed widths for D, L and memo fields, C widths above 255
// spilling into the decimal byte) and writes the table file, plus an empty
// memo file when a B, G or M field exists. The three builders differ in the
// version byte and memo format of a table with memo fields.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/table/DbfField.h"
#include "engine/memo/MemoFile.h"

// One line of a field list: NAME;T;LEN;DEC.
struct TDbfFieldDef {
    std::string name;  // stored bytes
    char type = 'C';
    int width = 0;
    int decimals = 0;
};

class TDbfBuilder {
public:
    virtual ~TDbfBuilder() = default;

    // Adds a field in record order, normalised.
    void AddField(const TDbfFieldDef& def);
    const std::vector<TDbfField>& Fields() const { return fields_; }
    bool HasMemo() const { return hasMemo_; }
    int RecordLength() const { return recordLength_; }
    int HeaderLength() const { return 32 * static_cast<int>(fields_.size()) + 33; }
    uint8_t Version() const { return hasMemo_ ? MemoVersion() : 0x03; }

    // Writes the table file (replacing an existing one) and, with memo
    // fields, the empty memo file beside it. "Field list is invalid" when
    // there are no fields or header or record length do not fit their words.
    void Build(const std::string& fileName) const;

    // The memo file created beside a table of this builder (its extension
    // takes the case of the table's extension).
    virtual TMemoKind MemoKind() const = 0;
    virtual const char* MemoExtension() const = 0;

protected:
    virtual uint8_t MemoVersion() const = 0;

private:
    std::vector<TDbfField> fields_;
    int recordLength_ = 1;
    bool hasMemo_ = false;
};

// dBase III tables (DBFType Clipper and DBaseIII): 0x83 with a ".DBT".
class TDbf3Builder : public TDbfBuilder {
public:
    TMemoKind MemoKind() const override { return TMemoKind::Dbt3; }
    const char* MemoExtension() const override { return ".DBT"; }

protected:
    uint8_t MemoVersion() const override { return 0x83; }
};

// dBase IV tables: 0x8B with a ".DBT".
class TDbf4Builder : public TDbfBuilder {
public:
    TMemoKind MemoKind() const override { return TMemoKind::Dbt4; }
    const char* MemoExtension() const override { return ".DBT"; }

protected:
    uint8_t MemoVersion() const override { return 0x8B; }
};

// FoxPro 2 tables: 0xF5 with a ".fpt".
class TFoxBuilder : public TDbfBuilder {
public:
    TMemoKind MemoKind() const override { return TMemoKind::Fpt; }
    const char* MemoExtension() const override { return ".fpt"; }

protected:
    uint8_t MemoVersion() const override { return 0xF5; }
};
