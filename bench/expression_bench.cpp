// Per-row cost of the two expressions the price grid evaluates most: the
// client price formula over a user variable and the mask-search filter, over
// a generated 200 000-row price table held in memory.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "engine/expr/ExpHandler.h"
#include "engine/expr/ExpUserLink.h"
#include "store/FormulaVariables.h"
#include "store/UDFRound.h"
#include "tests/engine/expr/FakeTable.h"

namespace {

constexpr int kRows = 200000;

TFakeTable& PriceTable() {
    static TFakeTable* table = [] {
        auto* t = new TFakeTable("PRICE", {"ID;C;11;0", "NAME;C;100;0", "PRICE;N;15;2",
                                           "ORDER;N;6;0", "BOX;N;4;0", "TYPE;N;4;0", "NEW;L;1;0"});
        std::mt19937 random(2024);
        static const char* const kWords[] = {"Bolt", "nut",   "Washer", "screw", "ABC-clamp",
                                             "pipe", "elbow", "valve",  "tape",  "fabcord"};
        for (int i = 0; i < kRows; ++i) {
            std::string name;
            for (int w = 0; w < 4; ++w) {
                if (w) name += ' ';
                name += kWords[random() % 10];
            }
            name += " M" + std::to_string(random() % 30);
            const std::string price =
                std::to_string(random() % 100000) + "." + std::to_string(10 + random() % 90);
            t->Append({std::to_string(1000000 + i), name, price, std::to_string(random() % 5),
                       std::to_string(1 + random() % 12), std::to_string(random() % 4),
                       random() % 7 == 0 ? "T" : "F"});
        }
        return t;
    }();
    return *table;
}

// "per_row" is CPU seconds per row (shown as 105n for 105 ns).
void PerRow(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["per_row"] = benchmark::Counter(
        kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PriceFormula(benchmark::State& state) {
    TFakeTable& table = PriceTable();
    RegisterUDFRound();
    TExpUserLink link(&table);
    int32_t markup = 10;
    AddFormulaVariables(
        link, [&] { return markup; }, [] { return 30; });
    TExpHandler handler(&link, "ROUND(PRICE*FORCOUNT_K,2)");
    double sum = 0;
    for (auto _ : state) {
        for (int r = 1; r <= kRows; ++r) {
            table.Go(r);
            sum += handler.EvaluateNumber();
        }
    }
    benchmark::DoNotOptimize(sum);
    PerRow(state);
}
BENCHMARK(BM_PriceFormula)->Unit(benchmark::kMillisecond);

// The mask-search filter over every row of the table.
void RunMaskFilter(benchmark::State& state, TFakeTable& table, TExpUserLink& link) {
    TExpHandler handler(&link, "UPPER(NAME)=UPPER(\"*abc*\")");
    int visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (int r = 1; r <= kRows; ++r) {
            table.Go(r);
            visible += handler.EvaluateBoolean() ? 1 : 0;
        }
    }
    state.counters["visible"] = visible;
    PerRow(state);
}

void BM_MaskFilter(benchmark::State& state) {
    TFakeTable& table = PriceTable();
    TExpUserLink link(&table);
    RunMaskFilter(state, table, link);
}
BENCHMARK(BM_MaskFilter)->Unit(benchmark::kMillisecond);

// The same filter on a table that stores OEM text (UPPER through ANSI).
void BM_MaskFilterOem(benchmark::State& state) {
    TFakeTable& table = PriceTable();
    table.SetTranslateASCII(true);
    TExpUserLink link(&table);
    table.SetTranslateASCII(false);
    RunMaskFilter(state, table, link);
}
BENCHMARK(BM_MaskFilterOem)->Unit(benchmark::kMillisecond);

// An index key of two numbers as text, as the archive tags use.
void BM_ArchiveKey(benchmark::State& state) {
    TFakeTable& table = PriceTable();
    TExpUserLink link(&table);
    TExpHandler handler(&link, "str(ORDER,8)+str(TYPE,8)");
    TKeyVariant key;
    for (auto _ : state) {
        for (int r = 1; r <= kRows; ++r) {
            table.Go(r);
            handler.EvaluateKey(key);
        }
    }
    benchmark::DoNotOptimize(key);
    PerRow(state);
}
BENCHMARK(BM_ArchiveKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
