// The record layer on a generated 200 000-row price table (record length 264):
// appending every row, reading them back (record by record through the
// cursor, and by the chunked scan), and updating one numeric field in 10 000
// random records; each plain and enciphered (argument 1).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/data/CreateDbfDataSet.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/table/DbfRecordFile.h"

namespace {

// Times the record layer on a 200 000-row price table, in plain or enciphered form as chosen by
// the benchmark argument. CreatePriceTable writes the empty table and FillRows appends the
// generated rows. ReadyTable does both once per mode and caches the path, so the read and update
// benchmarks share one filled table per mode. BM_Append instead fills its own file on each
// iteration. Reads go either through the cursor, field by field, or through the chunked
// ForEachRecord scan.
constexpr int kRows = 200000;
// This key is passed to SetPassword and to Open in the enciphered mode.
const char* const kKey = "a fixed key of the program, 46 characters long";

// One file per mode, in the system temp folder.
std::string TablePath(bool encrypted) {
    return (std::filesystem::temp_directory_path() /
            (std::string("dbf_bench_") + (encrypted ? "enc" : "plain") + ".dbf"))
        .string();
}

void CreatePriceTable(const std::string& path) {
    TCreateDbfDataSet create;
    create.AutoOverwrite = true;
    // Each entry is name;type;length;decimals. The widths add up to 263, and the one-byte deletion
    // flag of the DBF format brings the record length to 264.
    create.CreateFields = {"ID;C;11;0",      "ARTICLE;C;25;0", "NAME;C;100;0",   "ORDER;N;6;0",
                           "PRICE;N;15;2",   "BOX;N;6;0",      "BOX_MULT;L;1;0", "TYPE;N;4;0",
                           "COUNTRY;C;50;0", "REST;N;4;0",     "PRICE_FL;N;2;0", "IMAGE;C;30;0",
                           "NEW;L;1;0",      "DATEIN;D;8;0"};
    create.BuildTableFile(path);
}

void FillRows(TDbfRecordFile& t, int rows) {
    auto& r = t.Current();
    std::string id(11, '0');
    for (int i = 1; i <= rows; ++i) {
        t.BlankRecord();
        std::string n = std::to_string(i);
        // Right-aligns the number within eleven zeros, so row 42 gives 00000000042.
        id.replace(11 - n.size(), n.size(), n);
        r.PutRaw(0, id);
        r.PutRaw(1, "ART-" + n);
        r.PutRaw(2, "\x8C\xAE\xAB\xAE\xAA\xAE 3,2% 1\xAB goods item number " + n);
        // ORDER is nonzero only on multiples of 7 that are not multiples of 100. Row 14 gets 14
        // and row 700 gets 0.
        r.PutNumber(3, i % 7 == 0 ? i % 100 : 0);
        // PRICE repeats every 100 000 rows; row 3 gets 4.11.
        r.PutNumber(4, (i % 100000) * 1.37);
        r.PutNumber(5, 12);
        r.PutLogical(6, i % 2 == 0);
        r.PutNumber(7, i % 9);
        r.PutRaw(8, "\x90\xAE\xE1\xE1\xA8\xEF");
        r.PutNumber(9, i % 50);
        r.PutNumber(10, i % 3);
        r.PutRaw(11, "image" + n + ".jpg");
        r.PutLogical(12, i % 5 == 0);
        r.PutRaw(13, "20240115");
        t.Append();
    }
}

// A ready table per mode, made once.
const std::string& ReadyTable(bool encrypted) {
    static std::string paths[2];
    std::string& path = paths[encrypted ? 1 : 0];
    // An empty path means this mode's table has not yet been made in this process.
    if (path.empty()) {
        path = TablePath(encrypted);
        CreatePriceTable(path);
        TDbfRecordFile t;
        t.Open(path, false, true);
        FillRows(t, kRows);
        if (encrypted) t.SetPassword(kKey);
    }
    return path;
}

void BM_Append(benchmark::State& state) {
    const bool encrypted = state.range(0) != 0;
    const std::string path = TablePath(encrypted) + ".append.dbf";
    for (auto _ : state) {
        state.PauseTiming();
        // A new table is made each iteration, and creating it, opening it and setting the key stay
        // outside the time.
        CreatePriceTable(path);
        TDbfRecordFile t;
        t.Open(path, false, true);
        if (encrypted) {
            t.SetPassword(kKey);
        }
        state.ResumeTiming();
        FillRows(t, kRows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove(path);
}

// Every record through the cursor (one positioned read each), every field read.
void BM_ReadFieldByField(benchmark::State& state) {
    const bool encrypted = state.range(0) != 0;
    const std::string& path = ReadyTable(encrypted);
    TDbfRecordFile t;
    t.Open(path, true, false, encrypted ? kKey : "");
    for (auto _ : state) {
        double sum = 0;
        size_t bytes = 0;
        t.GoBeforeFirst();
        while (t.Next()) {
            auto& r = t.Current();
            // Numeric, date and logical fields are decoded and summed; every other type counts
            // only its raw bytes.
            for (int i = 0; i < t.FieldCount(); ++i) {
                switch (t.Field(i).type) {
                    case 'N':
                        sum += r.GetNumber(i);
                        break;
                    case 'D':
                        sum += r.GetDate(i);
                        break;
                    case 'L':
                        sum += r.GetLogical(i);
                        break;
                    default:
                        bytes += r.GetRaw(i).size();
                }
            }
        }
        // These calls keep the reads from being optimised away.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // Bytes processed are rows times the record length, 200 000 × 264 per iteration.
    state.SetBytesProcessed(state.iterations() * int64_t{kRows} * t.RecordLength());
}

// The chunked scan, reading one numeric field (what filters and index builds do).
void BM_ScanNumericField(benchmark::State& state) {
    const bool encrypted = state.range(0) != 0;
    const std::string& path = ReadyTable(encrypted);
    TDbfRecordFile t;
    t.Open(path, true, false, encrypted ? kKey : "");
    const TDbfField& price = t.Field(t.FindField("PRICE"));
    for (auto _ : state) {
        double sum = 0;
        // The callback decodes PRICE straight from each record's raw bytes and returns true for
        // every record.
        t.ForEachRecord([&](int, std::string_view record) {
            sum += GetFieldNumber(price, record.data(), "PRICE");
            return true;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * int64_t{kRows} * t.RecordLength());
}

void BM_Update10000(benchmark::State& state) {
    const bool encrypted = state.range(0) != 0;
    const std::string& path = ReadyTable(encrypted);
    TDbfRecordFile t;
    t.Open(path, false, true, encrypted ? kKey : "");
    const int order = t.FindField("ORDER");
    // With a fixed seed, each run updates the same sequence of records, and a record may be picked
    // more than once.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(1, kRows);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const int recNo = pick(random);
            t.Go(recNo);
            t.Current().PutNumber(order, i % 1000);
            // Each change is written back at once, under its record number.
            t.Update(recNo);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

}  // namespace

// Append and update run a single iteration because they change files; argument 1 selects the
// enciphered table.
BENCHMARK(BM_Append)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFieldByField)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanNumericField)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update10000)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
