#pragma once
// Test-only stand-ins for the record layer and the expression language, as
// the index layer sees them.
//
// TTestTable: a DBF file read whole into memory (header length word, record
// length, fixed-size records), or a table built in memory; records can be
// appended and updated, and an index list can be told about it.
//
// TTestKeyCompiler: key expressions made of terms joined by "+": a field,
// UPPER(field) (Windows-1251 upper case of the OEM text translated to ANSI
// and back), STR(field,width); FOR expressions "field>number" or
// "field<number". Enough for the fixtures' tags and the tests' own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index/IndexKeyExpression.h"
#include "engine/index/IndexRecordSource.h"
#include "engine/table/RecordObserver.h"

struct TTestField {
    std::string name;
    char type;
    int width;
    int decimals = 0;
    int offset = 0;  // in the record, after the deletion flag
};

class TTestTable : public TIndexRecordSource {
public:
    // Reads a DBF file.
    static TTestTable Load(const std::filesystem::path& path);
    TTestTable(std::string name, std::vector<TTestField> fields);

    std::string TableName() const override { return name_; }
    int RecordCount() override { return static_cast<int>(records_.size()); }
    void ScanRecords(const std::function<void(int, std::string_view)>& visit) override;
    void ReadRecord(int recNo, std::string& record) override;

    const TTestField& Field(std::string_view name) const;
    const std::vector<TTestField>& Fields() const { return fields_; }
    int RecordLength() const { return recordLength_; }
    const std::string& Record(int recNo) const { return records_[static_cast<size_t>(recNo - 1)]; }

    // A record of blanks with numeric fields holding 0.
    std::string Blank() const;
    // Puts text into a field of a record buffer: left-aligned for C, D, L;
    // right-aligned for N.
    void Put(std::string& record, std::string_view field, std::string_view text) const;
    std::string Get(const std::string& record, std::string_view field) const;

    // Appends or rewrites a record and tells the observer, as the record
    // layer does.
    int Append(std::string record, TRecordObserver* observer = nullptr);
    void Update(int recNo, std::string record, TRecordObserver* observer = nullptr);

private:
    std::string name_;
    std::vector<TTestField> fields_;
    int recordLength_ = 1;
    std::vector<std::string> records_;
};

class TTestKeyCompiler : public TIndexKeyCompiler {
public:
    // foldYo false leaves 'ё' alone in UPPER, as the writer of the fixture
    // files does, so that keys computed here equal the keys stored there.
    explicit TTestKeyCompiler(const TTestTable& table, bool foldYo = true)
        : table_(table), foldYo_(foldYo) {}
    std::unique_ptr<TIndexKeyExpression> Compile(const std::string& keyExpression,
                                                 const std::string& forExpression) override;

private:
    const TTestTable& table_;
    bool foldYo_;
};

std::filesystem::path TestDataPath(const std::string& name);

// A folder of its own for the running test, removed with the object.
class TScratchFolder {
public:
    TScratchFolder();
    ~TScratchFolder();
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Copies a test data file into a folder; returns the copy's path.
std::filesystem::path CopyTestData(const std::string& name, const std::filesystem::path& folder);

// The message of the EDbfError action raises; "" when it raises none.
std::string ErrorOf(const std::function<void()>& action);
