#pragma once
// The index layer's view of a table file: the record source its tags are
// built from and checked against, and the compiler of key and FOR
// expressions in the expression language, evaluated on any record buffer of
// the table.

#include <memory>
#include <string>

#include "engine/index/IndexKeyExpression.h"
#include "engine/index/IndexRecordSource.h"

class TDbfRecordFile;
class TExpUserLink;

class TDbfIndexRecordSource : public TIndexRecordSource {
public:
    // REQUIRES: table outlives the source.
    explicit TDbfIndexRecordSource(TDbfRecordFile& table) : table_(table) {}

    std::string TableName() const override;
    int RecordCount() override;
    void ScanRecords(const std::function<void(int, std::string_view)>& visit) override;
    void ReadRecord(int recNo, std::string& record) override;

private:
    TDbfRecordFile& table_;
};

class TDbfIndexKeyCompiler : public TIndexKeyCompiler {
public:
    // Expressions see the fields and variables registered on link.
    // REQUIRES: table and link outlive the compiler and its expressions.
    TDbfIndexKeyCompiler(TDbfRecordFile& table, const TExpUserLink& link)
        : table_(table), link_(link) {}

    // The key's type and length come from one evaluation on the current
    // record (on the first record when none is current, on a blank record
    // in an empty table).
    std::unique_ptr<TIndexKeyExpression> Compile(const std::string& keyExpression,
                                                 const std::string& forExpression) override;

private:
    TDbfRecordFile& table_;
    const TExpUserLink& link_;
};
