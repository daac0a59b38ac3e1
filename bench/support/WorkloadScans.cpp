// W1 (appending every row to a new table), W2 and W5 (natural-order scans
// evaluating a compiled expression).

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "bench/support/BenchTables.h"
#include "bench/support/EngineWorkloads.h"
#include "bench/support/PriceTableSession.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/expr/ExpHandler.h"

namespace {

// The field values of the source table, read before the timed part: text
// (without trailing blanks), numbers, truth values and day numbers, one
// column per field.
struct TColumn {
    // 'N', 'L' and 'D' fill number, logical and date. Any other type code fills text and length.
    char type = 'C';
    size_t width = 0;
    // Each row takes exactly width bytes, the trimmed text followed by blanks, so row r starts at
    // r * width.
    std::string text;              // rows x width bytes
    std::vector<uint16_t> length;  // text length per row
    std::vector<double> number;
    std::vector<int32_t> date;
    std::vector<char> logical;
};

// Load reads the whole source table into columns_ once, before any timing. Run then creates a new
// table with the same field definitions and appends every row from memory, and Check compares the
// result with the source.
class TAppendWorkload : public TWorkload {
public:
    explicit TAppendWorkload(const TWorkloadInputs& inputs) : inputs_(inputs) {}
    std::string Id() const override { return "W1"; }
    std::string What() const override { return "create a table, append every row"; }

    void Prepare(int) override {
        path_ = BenchWorkDir() / "w1_append.dbf";
        // Any file left from an earlier repetition is removed. Load runs only while columns_ is
        // empty, so only the first Prepare reads the source.
        std::filesystem::remove(path_);
        if (columns_.empty()) Load();
    }

    void Run() override {
        TCreateDbfDataSet create;
        create.AutoOverwrite = true;
        create.DBFType = TDbfTypes::FoxPro2;
        create.CreateFields = definitions_;
        create.BuildTableFile(path_.string());
        TDbfRecordFile table;
        table.Open(path_.string(), false, true);
        TDbfRecordView& record = table.Current();
        const size_t rows = static_cast<size_t>(inputs_.rows);
        for (size_t r = 0; r < rows; ++r) {
            table.BlankRecord();
            for (size_t f = 0; f < columns_.size(); ++f) {
                const TColumn& c = columns_[f];
                const int index = static_cast<int>(f);
                switch (c.type) {
                    case 'N':
                        record.PutNumber(index, c.number[r]);
                        break;
                    case 'L':
                        record.PutLogical(index, c.logical[r] != 0);
                        break;
                    case 'D':
                        record.PutDate(index, c.date[r]);
                        break;
                    default:
                        // A text field gets only its trimmed length, so the trailing blanks of the
                        // source are not passed to PutRaw.
                        record.PutRaw(index,
                                      std::string_view(c.text.data() + r * c.width, c.length[r]));
                }
            }
            table.Append();
        }
        table.Close();
    }

    void Check(int repetition) override {
        TDbfRecordFile table;
        table.Open(path_.string(), false, false);
        // The record count is checked on every repetition; the byte-for-byte comparison runs only
        // on the first.
        ExpectCount("W1 records", table.RecordCount(), inputs_.checks.records);
        if (repetition != 1) return;
        // Every record as stored in the source table, byte for byte.
        TDbfRecordFile source;
        source.Open(BenchPriceTable(inputs_.rows).string(), false, false);
        std::vector<char> expected(static_cast<size_t>(source.RecordLength()));
        // The record number from the new table is used to read the same number from the source, so
        // both must number rows alike. Returning true keeps the iteration going, and a mismatch
        // ends it by throwing.
        table.ForEachRecord([&](int recNo, std::string_view record) {
            source.ReadRecordInto(recNo, expected.data());
            if (record != std::string_view(expected.data(), expected.size())) {
                throw TCheckFailure("W1 record " + std::to_string(recNo) +
                                    " differs from the source table");
            }
            return true;
        });
    }

    void Finish() override { std::filesystem::remove(path_); }

private:
    // Each definition is a "NAME;type;width;decimals" line; a numeric PRICE of width 10 with 2
    // decimals gives "PRICE;N;10;2".
    void Load() {
        TDbfRecordFile source;
        source.Open(BenchPriceTable(inputs_.rows).string(), false, false);
        const size_t rows = static_cast<size_t>(source.RecordCount());
        for (const TDbfField& field : source.Fields()) {
            char line[64];
            std::snprintf(line, sizeof line, "%s;%c;%d;%d", field.name.c_str(), field.type,
                          field.width, field.decimals);
            definitions_.emplace_back(line);
            TColumn column;
            column.type = field.type;
            column.width = static_cast<size_t>(field.width);
            switch (field.type) {
                case 'N':
                    column.number.reserve(rows);
                    break;
                case 'L':
                    column.logical.reserve(rows);
                    break;
                case 'D':
                    column.date.reserve(rows);
                    break;
                default:
                    // Text columns reserve width bytes per row, plus one length entry per row.
                    column.text.reserve(rows * column.width);
                    column.length.reserve(rows);
            }
            columns_.push_back(std::move(column));
        }
        const std::string table = source.TableName();
        source.ForEachRecord([&](int, std::string_view record) {
            for (size_t f = 0; f < columns_.size(); ++f) {
                const TDbfField& field = source.Field(static_cast<int>(f));
                TColumn& c = columns_[f];
                switch (c.type) {
                    case 'N':
                        c.number.push_back(GetFieldNumber(field, record.data(), table));
                        break;
                    case 'L':
                        c.logical.push_back(GetFieldLogical(field, record.data()) ? 1 : 0);
                        break;
                    case 'D':
                        c.date.push_back(GetFieldDate(field, record.data(), table));
                        break;
                    default: {
                        std::string_view text = GetFieldRaw(field, record.data());
                        const size_t stored = text.size();
                        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
                        c.text.append(text);
                        c.text.append(stored - text.size(), ' ');
                        c.length.push_back(static_cast<uint16_t>(text.size()));
                    }
                }
            }
            return true;
        });
    }

    const TWorkloadInputs& inputs_;
    std::filesystem::path path_;
    std::vector<std::string> definitions_;
    std::vector<TColumn> columns_;
};

// A natural-order scan over a fresh copy, the expression compiled once per run.
class TScanWorkload : public TWorkload {
public:
    explicit TScanWorkload(const TWorkloadInputs& inputs) : inputs_(inputs) {}

    // Every repetition scans its own fresh copy of the table.
    void Prepare(int) override { session_.emplace(FreshWorkloadTable(inputs_.rows)); }
    void Finish() override { session_.reset(); }

protected:
    // ForEachRecord hands out a read-only view of the bytes. The const_cast exists only because
    // the view's constructor takes a non-const pointer. SetRecNo gives the expression the current
    // record number.
    template <typename Visit>
    void Scan(TExpHandler& expression, Visit visit) {
        TDbfRecordFile& table = session_->Table();
        table.ForEachRecord([&](int recNo, std::string_view record) {
            TDbfRecordView view(table, const_cast<char*>(record.data()));
            view.SetRecNo(recNo);
            visit(expression, view);
            return true;
        });
    }

    const TWorkloadInputs& inputs_;
    std::optional<TPriceTableSession> session_;
};

class TPriceSumWorkload : public TScanWorkload {
public:
    using TScanWorkload::TScanWorkload;
    std::string Id() const override { return "W2"; }
    std::string What() const override { return "scan summing ROUND(PRICE*1.1,2)"; }

    void Run() override {
        TExpHandler expression(&session_->Link(), "ROUND(PRICE*1.1,2)");
        // The sum is reset each Run, so Check sees only the last run's sum.
        sum_ = 0;
        Scan(expression,
             [&](TExpHandler& e, const TDbfRecordView& view) { sum_ += e.Evaluate(view).number; });
    }

    void Check(int) override {
        // A tolerance of half a hundredth is allowed. A sum of 12345.674 against 12345.67 differs
        // by 0.004 and passes.
        if (std::fabs(sum_ - inputs_.checks.priceSum) > 0.005) {
            char text[128];
            std::snprintf(text, sizeof text, "W2 sum: %.2f, expected %.2f", sum_,
                          inputs_.checks.priceSum);
            throw TCheckFailure(text);
        }
    }

private:
    double sum_ = 0;
};

class TAbcCountWorkload : public TScanWorkload {
public:
    using TScanWorkload::TScanWorkload;
    std::string Id() const override { return "W5"; }
    std::string What() const override { return "scan counting 'ABC' $ UPPER(NAME)"; }

    void Run() override {
        TExpHandler expression(&session_->Link(), "'ABC' $ UPPER(NAME)");
        count_ = 0;
        Scan(expression, [&](TExpHandler& e, const TDbfRecordView& view) {
            // count_ is reset each Run and grows once for every record whose expression evaluates
            // true.
            if (e.EvaluateBoolean(view)) ++count_;
        });
    }

    void Check(int) override { ExpectCount("W5 count", count_, inputs_.checks.abcCount); }

private:
    long long count_ = 0;
};

}  // namespace

// Shared by the workloads. A mismatch throws with a message such as "W5 count: 41, expected 42".
void ExpectCount(const std::string& what, long long actual, long long expected) {
    if (actual != expected) {
        throw TCheckFailure(what + ": " + std::to_string(actual) + ", expected " +
                            std::to_string(expected));
    }
}

std::unique_ptr<TWorkload> MakeAppendWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TAppendWorkload>(inputs);
}

std::unique_ptr<TWorkload> MakePriceSumWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TPriceSumWorkload>(inputs);
}

std::unique_ptr<TWorkload> MakeAbcCountWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TAbcCountWorkload>(inputs);
}
