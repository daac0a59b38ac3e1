#pragma once
// The price table the index benchmarks run on, held in memory: either a DBF
// file read whole (the shared 200 000-row benchmark table, unpacked) or
// generated rows with the price table's fields. Plus a key compiler for the
// expressions the benchmarks index: UPPER(field) and a numeric field, with an
// optional FOR "field>number".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/index/IndexKeyExpression.h"
#include "engine/index/IndexRecordSource.h"
#include "engine/table/RecordObserver.h"

class TBenchTable : public TIndexRecordSource {
public:
    struct TField {
        std::string name;
        char type;
        int width;
        int offset;
    };

    static std::unique_ptr<TBenchTable> Load(const std::filesystem::path& path);
    // Rows with the price table's fields (record length 264): names of two
    // or three words, Latin and Cyrillic (code page 866), a third of the rows
    // ordered.
    static std::unique_ptr<TBenchTable> Generate(int rows, uint32_t seed);

    std::string TableName() const override { return "PRICE"; }
    int RecordCount() override { return static_cast<int>(records_.size() / recordLength_); }
    void ScanRecords(const std::function<void(int, std::string_view)>& visit) override;
    void ReadRecord(int recNo, std::string& record) override;

    const TField& Field(const std::string& name) const;
    std::string_view Record(int recNo) const {
        return std::string_view(records_).substr(static_cast<size_t>(recNo - 1) * recordLength_,
                                                 recordLength_);
    }
    // Rewrites a numeric field of a record and tells the observer.
    void SetNumber(int recNo, const std::string& field, int value, TRecordObserver* observer);

private:
    std::vector<TField> fields_;
    size_t recordLength_ = 1;
    std::string records_;
};

class TBenchKeyCompiler : public TIndexKeyCompiler {
public:
    explicit TBenchKeyCompiler(const TBenchTable& table) : table_(table) {}
    std::unique_ptr<TIndexKeyExpression> Compile(const std::string& keyExpression,
                                                 const std::string& forExpression) override;

private:
    const TBenchTable& table_;
};

// "a b" per line: the workload lists that come with the shared table.
std::vector<std::pair<int, int>> LoadPairs(const std::filesystem::path& path);
