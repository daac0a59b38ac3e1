// The order lifecycle and the archive on the 200 000-row demo price list (a
// demo installation made once in the work folder):
//
//   BM_NewOrder              NewOrder: the check of the orders folder, the
//                            number, the copy of the price file, the
//                            settings, the three tags, the commit and the
//                            opening (the order is dropped between runs).
//   BM_OpenOrder             OpenOrder of an order of the full list, all rows.
//   BM_CheckOrders           CheckOrders over 20 orders of the full list, each
//                            with one ordered row (none is removed).
//   BM_ArchivePreparedOrder  ArchivePreparedOrder of an order with 5 000
//                            ordered lines, open with the ordered rows only.
//   BM_LoadArchivedOrder     LoadArchivedOrder of that entry: a new order and
//                            5 000 quantities put back.
//
// Targets: 300 ms, 100 ms, 1 s and 200 ms.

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

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 200000;

// The demo folder with its data module, made on first use and kept.
struct TDemo {
    TScriptedPort port;
    TUserInterfaceScope scope{port};
    fs::path folder;
    std::unique_ptr<TDM> dm;

    TDemo() {
        // Made once and kept in the work folder; the archive starts empty.
        folder = BenchWorkDir() / "orders-demo";
        if (!fs::exists(folder / "price.dbf")) {
            std::error_code ec;
            fs::remove_all(folder, ec);
            TInstallationOptions options;
            options.demo = true;
            options.rows = kRows;
            MakeInstallation(folder, options);
            fs::create_directories(folder / "pristine");
            for (const char* file :
                 {"ARCHIV.DBF", "ARCHIV.CDX", "ARCHIV_H.DBF", "ARCHIV_H.CDX", "ARCHIV_H.FPT"})
                fs::copy_file(folder / file, folder / "pristine" / file);
        }
        for (const auto& entry : fs::directory_iterator(folder / "pristine"))
            fs::copy_file(entry.path(), folder / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        dm = std::make_unique<TDM>(folder);
    }
    void EmptyOrders() {
        dm->CloseCurrentOrder(false);
        for (const auto& entry : fs::directory_iterator(folder / "orders"))
            fs::remove_all(entry.path());
    }
    // A new order with `lines` quantities, closed; returns its number.
    std::string OrderWithLines(int lines) {
        dm->CloseCurrentOrder(false);
        dm->NewOrder(false);
        TDbfDataSet& order = dm->hdsOrder;
        order.SetIndexName("");
        order.First();
        for (int i = 0; i < lines && !order.Eof(); ++i) {
            // Whole boxes, as the box-multiple rule asks before the cursor moves on.
            const int box = std::max(1, order.FieldByName("BOX").AsInteger());
            order.Edit();
            order.FieldByName("ORDER").SetAsInteger((1 + i % 5) * box);
            order.Post();
            order.MoveBy(kRows / lines - 1);
            order.Next();
        }
        const std::string number = dm->CurrentOrder();
        dm->CloseCurrentOrder(false);
        return number;
    }
};

TDemo& Demo() {
    static TDemo demo;
    return demo;
}

void BM_NewOrder(benchmark::State& state) {
    TDemo& demo = Demo();
    demo.EmptyOrders();
    for (auto _ : state) {
        demo.dm->NewOrder(false);
        state.PauseTiming();
        demo.dm->DropOrder("");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewOrder)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenOrder(benchmark::State& state) {
    TDemo& demo = Demo();
    demo.EmptyOrders();
    const std::string number = demo.OrderWithLines(10);
    for (auto _ : state) {
        demo.dm->OpenOrder(number, 0);
        benchmark::DoNotOptimize(demo.dm->hdsOrder.RecNo());
    }
    demo.dm->CloseCurrentOrder(false);
}
BENCHMARK(BM_OpenOrder)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CheckOrders(benchmark::State& state) {
    TDemo& demo = Demo();
    demo.EmptyOrders();
    for (int i = 0; i < 20; ++i) demo.OrderWithLines(1);
    for (auto _ : state) demo.dm->CheckOrders();
    int left = 0;
    for (const auto& entry : fs::directory_iterator(demo.folder / "orders"))
        left += entry.path().extension() == ".dbf";
    state.counters["orders"] = left;
    demo.EmptyOrders();
}
BENCHMARK(BM_CheckOrders)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArchivePreparedOrder(benchmark::State& state) {
    TDemo& demo = Demo();
    demo.EmptyOrders();
    const std::string number = demo.OrderWithLines(5000);
    demo.dm->OpenOrder(number, 1);
    state.counters["lines"] = demo.dm->hdsOrder.RecordCount();
    for (auto _ : state) demo.dm->ArchivePreparedOrder();
    demo.dm->CloseCurrentOrder(false);
}
BENCHMARK(BM_ArchivePreparedOrder)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadArchivedOrder(benchmark::State& state) {
    TDemo& demo = Demo();
    demo.EmptyOrders();
    const std::string number = demo.OrderWithLines(5000);
    demo.dm->OpenOrder(number, 1);
    demo.dm->ArchivePreparedOrder();
    demo.dm->CloseCurrentOrder(false);
    demo.dm->SetArchiveRange(0);
    for (auto _ : state) {
        demo.dm->hdsArchivH.First();
        demo.dm->LoadArchivedOrder();
        state.PauseTiming();
        demo.dm->CloseCurrentOrder(false);
        state.ResumeTiming();
    }
    demo.dm->ClearArchiveRange();
    demo.EmptyOrders();
}
BENCHMARK(BM_LoadArchivedOrder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
