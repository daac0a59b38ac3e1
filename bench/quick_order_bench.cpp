// Quick order on the 200 000-row demo price list (a demo installation made
// once in the work folder), the order open in the order of NAME as a new
// order is:
//
//   BM_ParseList200k    ParseQuickOrderText of a pasted list of 200 000
//                       lines ("code<TAB>quantity").
//   BM_MatchList200k    MatchQuickOrder of those 200 000 lines: one pass over
//                       the table for the codes, every row's name, price and
//                       box read.
//   BM_MatchList10k     MatchQuickOrder of 10 000 lines spread over the table.
//   BM_MatchWrite10k    the same 10 000 lines matched and written
//                       (WriteQuickOrder: 10 000 posts through the order
//                       table's events, one flush, one recount).
//   BM_Write200k        WriteQuickOrder of a 200 000-line preview: every
//                       row of the table changes (the match is not timed).
//
// Targets: parse and match of 200 000 lines well under a second; 10 000
// lines matched and written under a second; 200 000 rows written in a few
// seconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/BenchTables.h"
#include "common/ScriptedPort.h"
#include "common/UserInterfacePort.h"
#include "store/DModule.h"
#include "store/Installation.h"
#include "store/QuickOrder.h"
#include "store/QuickOrderList.h"
#include "store/QuickOrderMatch.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 200000;

struct TDemo {
    TScriptedPort port;
    TUserInterfaceScope scope{port};
    fs::path folder;
    std::unique_ptr<TDM> dm;

    TDemo() {
        folder = BenchWorkDir() / "quick-order-demo";
        if (!fs::exists(folder / "price.dbf")) {
            std::error_code ec;
            fs::remove_all(folder, ec);
            TInstallationOptions options;
            options.demo = true;
            options.rows = kRows;
            MakeInstallation(folder, options);
        }
        for (const auto& entry : fs::directory_iterator(folder / "orders"))
            fs::remove_all(entry.path());
        dm = std::make_unique<TDM>(folder);
        dm->NewOrder(false);
    }

    // Every step-th row's code with a quantity of `boxes` whole boxes, one
    // line each.
    std::string List(int step, int boxes) {
        TDbfDataSet& order = dm->hdsOrder;
        std::string text;
        const std::string index = order.IndexName();
        order.SetIndexName("");
        int n = 0;
        for (order.First(); !order.Eof(); order.Next(), ++n) {
            if (n % step) continue;
            const int box = std::max(1, order.FieldByName("BOX").AsInteger());
            text += order.FieldByName("ID").AsString() + "\t" + std::to_string(box * boxes) + "\n";
        }
        order.SetIndexName(index);
        order.First();
        return text;
    }
};

TDemo& Demo() {
    static TDemo demo;
    return demo;
}

void BM_ParseList200k(benchmark::State& state) {
    const std::string text = Demo().List(1, 1);
    size_t lines = 0;
    for (auto _ : state) lines = ParseQuickOrderText(text).size();
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ParseList200k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MatchList200k(benchmark::State& state) {
    TDemo& demo = Demo();
    const auto entries = ParseQuickOrderText(demo.List(1, 1));
    int found = 0;
    for (auto _ : state)
        found = MatchQuickOrder(*demo.dm, entries, TQuickOrderKey::Id, TQuickOrderMode::Replace)
                    .FoundLines();
    state.counters["found"] = found;
}
BENCHMARK(BM_MatchList200k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MatchList10k(benchmark::State& state) {
    TDemo& demo = Demo();
    const auto entries = ParseQuickOrderText(demo.List(kRows / 10000, 1));
    int found = 0;
    for (auto _ : state)
        found = MatchQuickOrder(*demo.dm, entries, TQuickOrderKey::Id, TQuickOrderMode::Replace)
                    .FoundLines();
    state.counters["found"] = found;
}
BENCHMARK(BM_MatchList10k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MatchWrite10k(benchmark::State& state) {
    TDemo& demo = Demo();
    // Two lists, so that every run changes every row.
    const auto one = ParseQuickOrderText(demo.List(kRows / 10000, 1));
    const auto two = ParseQuickOrderText(demo.List(kRows / 10000, 2));
    int written = 0;
    bool second = false;
    for (auto _ : state) {
        const TQuickOrderPreview preview = MatchQuickOrder(
            *demo.dm, second ? two : one, TQuickOrderKey::Id, TQuickOrderMode::Replace);
        written = WriteQuickOrder(*demo.dm, preview, &demo.port).rowsWritten;
        second = !second;
    }
    state.counters["written"] = written;
    state.counters["ordered"] = demo.dm->OrderedLinesTotal();
}
BENCHMARK(BM_MatchWrite10k)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_Write200k(benchmark::State& state) {
    TDemo& demo = Demo();
    const auto one = ParseQuickOrderText(demo.List(1, 1));
    const auto two = ParseQuickOrderText(demo.List(1, 2));
    int written = 0;
    bool second = false;
    for (auto _ : state) {
        state.PauseTiming();
        const TQuickOrderPreview preview = MatchQuickOrder(
            *demo.dm, second ? two : one, TQuickOrderKey::Id, TQuickOrderMode::Replace);
        state.ResumeTiming();
        written = WriteQuickOrder(*demo.dm, preview, &demo.port).rowsWritten;
        second = !second;
    }
    state.counters["written"] = written;
    state.counters["ordered"] = demo.dm->OrderedLinesTotal();
}
BENCHMARK(BM_Write200k)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
