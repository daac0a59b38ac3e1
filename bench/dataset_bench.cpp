// The dataset cursor on the 200 000-row price table (bench/data/WORKLOADS.md):
//
//   BM_ScanWithCalcField     First..Eof with a calculated field filled from
//                            ROUND(PRICE*1.1,2) (the client-price case).
//   BM_ExactCountMaskFilter  RecordCount with ExactCount under the mask filter
//                            UPPER(NAME)=UPPER("*abc*"), physical order (0) and
//                            NAME order (1); the row list is rebuilt each time.
//   BM_SetMaskFilter         setting a new mask filter (compile, bitmap over
//                            every record, First) for each of ten typed prefixes.
//   BM_KeystrokePost         Edit, ORDER := v, Post with tags NAME, ORDER and
//                            COUNTRY open, NAME active and the mask filter on;
//                            manual time per post, median and 99th percentile
//                            as counters (microseconds).
//   BM_Pack                  every tenth record deleted, then PackTable with
//                            the three tags open (rebuilt).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchTables.h"
#include "engine/data/DbfDataSet.h"
#include "engine/expr/ExpHandler.h"
#include "engine/data/TableHandler.h"
#include "store/UDFRound.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 200000;

// A copy of the price table with the three tags of the price grid.
fs::path IndexedCopy(const std::string& name) {
    const fs::path table = FreshCopyOfPriceTable(kRows, name + ".dbf");
    const fs::path cdx = fs::path(table).replace_extension(".cdx");
    fs::remove(cdx);
    TDbfDataSet ds;
    ds.SetDatabaseName(table.parent_path().string());
    ds.SetTableName(table.filename().string());
    ds.SetExclusive(true);
    ds.Open();
    ds.AddIndexTag(cdx.filename().string(), "NAME", false, true, "", "UPPER(NAME)");
    ds.AddIndexTag(cdx.filename().string(), "ORDER", false, true, "ORDER>0", "ORDER");
    ds.AddIndexTag(cdx.filename().string(), "COUNTRY", false, true, "", "UPPER(COUNTRY)");
    ds.Close();
    return table;
}

const fs::path& SharedTable() {
    static const fs::path table = IndexedCopy("dataset_bench");
    return table;
}

void OpenShared(TDbfDataSet& ds, const fs::path& table, const std::string& tag = "") {
    ds.SetDatabaseName(table.parent_path().string());
    ds.SetTableName(table.filename().string());
    ds.SetIndexFiles({fs::path(table).replace_extension(".cdx").filename().string()});
    ds.SetIndexName(tag);
    ds.Open();
}

std::string MaskFilter(const std::string& typed) {
    return "UPPER(NAME)=UPPER(\"*" + typed + "*\")";
}

void BM_ScanWithCalcField(benchmark::State& state) {
    RegisterUDFRound();
    TDbfDataSet ds;
    TField& price = ds.CreateField("PRICE_FOR", ftFloat, 0, fkCalculated);
    std::unique_ptr<TExpHandler> formula;
    // The formula is compiled once the table is open (AfterOpen); the first
    // record is calculated before that.
    ds.OnCalcFields = [&](TDataSet&) {
        if (formula) price.SetAsFloat(formula->EvaluateNumber());
    };
    ds.AfterOpen = [&](TDataSet& d) {
        formula = std::make_unique<TExpHandler>(&static_cast<TDbfDataSet&>(d).ExpressionLink(),
                                                "ROUND(PRICE*1.1,2)");
    };
    OpenShared(ds, SharedTable());
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        ds.DisableControls();
        for (ds.First(); !ds.Eof(); ds.Next()) sum += price.AsFloat();
        ds.EnableControls();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sum"] = sum;
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanWithCalcField)->Unit(benchmark::kMillisecond);

void BM_ExactCountMaskFilter(benchmark::State& state) {
    TDbfDataSet ds;
    OpenShared(ds, SharedTable(), state.range(0) ? "NAME" : "");
    ds.SetExactCount(true);
    ds.SetFilter(MaskFilter("abc"));
    ds.SetFiltered(true);
    int count = 0;
    for (auto _ : state) {
        ds.Handler()->InvalidateRows();
        count = ds.RecordCount();
        benchmark::DoNotOptimize(count);
    }
    state.counters["count"] = count;
}
BENCHMARK(BM_ExactCountMaskFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SetMaskFilter(benchmark::State& state) {
    TDbfDataSet ds;
    OpenShared(ds, SharedTable(), "NAME");
    ds.SetFiltered(true);
    // The user types "кофе gold" into the mask edit: one filter per keystroke.
    const std::vector<std::string> typed = {"к",         "ко",        "коф",     "кофе",
                                            "кофе ",     "кофе g",    "кофе go", "кофе gol",
                                            "кофе gold", "кофе gold "};
    size_t i = 0;
    for (auto _ : state) {
        ds.SetFilter(MaskFilter(typed[i % typed.size()]));
        ++i;
    }
    ds.SetExactCount(true);
    state.counters["rows(last)"] = ds.RecordCount();
}
BENCHMARK(BM_SetMaskFilter)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_KeystrokePost(benchmark::State& state) {
    TDbfDataSet ds;
    OpenShared(ds, SharedTable(), "NAME");
    ds.SetFilter(MaskFilter("a"));
    ds.SetFiltered(true);
    const int rows = ds.VisibleRowCount();
    std::mt19937 random(7);
    std::vector<double> times;
    TField& order = ds.FieldByName("ORDER");
    for (auto _ : state) {
        ds.GotoRow(static_cast<int>(random() % static_cast<unsigned>(rows)));
        const int value = random() % 2 ? 0 : 1 + static_cast<int>(random() % 99);
        const auto start = std::chrono::steady_clock::now();
        ds.Edit();
        order.SetAsInteger(value);
        ds.Post();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        times.push_back(seconds * 1e6);
        state.SetIterationTime(seconds);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_us"] = times[times.size() / 2];
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_KeystrokePost)->Iterations(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Pack(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path table = IndexedCopy("dataset_pack");
        TDbfDataSet ds;
        ds.SetExclusive(true);
        OpenShared(ds, table, "NAME");
        {
            TDbfRecordFile& file = ds.Handler()->File();
            for (int r = 10; r <= file.RecordCount(); r += 10) {
                file.Go(r);
                file.MarkDeleted();
            }
        }
        state.ResumeTiming();
        ds.PackTable();
        state.PauseTiming();
        state.counters["records"] = ds.RecordCount();
        ds.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Pack)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
