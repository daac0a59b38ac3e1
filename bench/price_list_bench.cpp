// Client prices, running totals and record filters through the data module
// on a demo data folder whose price list has 200 000 rows, opened as an
// order (a copy in "orders" with its three tags, NAME active):
//
//   BM_Recount           Recount(count, sum): the formula compiled anew and
//                        evaluated on every row, ORDER x price summed.
//   BM_SetNameFilter     SetFilter(2, "abc") after SetFilter(0) (untimed):
//                        the built-in name filter and the record count.
//   BM_QuantityPost/1    Edit, ORDER := v, Post with the running totals kept
//                        and shown, on a random row; manual time per post,
//                        median and 99th percentile as counters (ms). /1 with
//                        the order table written through to the disk at
//                        every post, as it is; /0 without that flush.
//   BM_SwitchClient      SetCurrentClient between two clients whose formulas
//                        differ, then Recount: cache, window, formula
//                        recompiled, totals recounted (the order's settings
//                        name the new client, untimed, so it stays open).
//   BM_SwitchClientMovingOrder  the same with the order moving to the new
//                        client (answered OK): close, rename, reopen, Recount.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/ScriptedPort.h"
#include "common/UserInterfacePort.h"
#include "engine/data/DbfDataSet.h"
#include "store/DModule.h"
#include "store/Installation.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 200000;

class TBenchFolder {
public:
    TBenchFolder() {
        path_ = fs::temp_directory_path() / ("mirvak-price-bench-" + std::to_string(::getpid()));
        TInstallationOptions options;
        options.demo = true;
        options.rows = kRows;
        MakeInstallation(path_, options);
    }
    ~TBenchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

TScriptedPort& Port() {
    static TScriptedPort port;
    static TUserInterfaceScope scope(port);
    return port;
}

// The data module on the folder with client 2's price list open as an order.
struct TSession {
    TBenchFolder folder;
    std::unique_ptr<TDM> dm;
    std::string order = "0002-0001";

    TSession() {
        Port();
        dm = std::make_unique<TDM>(folder.Path());
        dm->SetCurrentClient(2);
        const fs::path orders = folder.Path() / "orders";
        fs::copy_file(dm->PriceFile(), orders / (order + ".dbf"),
                      fs::copy_options::overwrite_existing);
        TIniFile ini(orders / (order + ".ini"));
        ini.WriteInteger("Options", "ClientId", 2);
        ini.WriteString("Options", "PriceName", "price");
        {
            TDbfDataSet table;
            table.SetDatabaseName(orders.string());
            table.SetTableName(order + ".dbf");
            table.SetExclusive(true);
            table.Open();
            table.AddIndexTag(order + ".cdx", "ORDER", false, true, "ORDER>0", "ORDER");
            table.AddIndexTag(order + ".cdx", "NAME", false, true, "", "UPPER(NAME)");
            table.AddIndexTag(order + ".cdx", "COUNTRY", false, true, "", "UPPER(COUNTRY)");
        }
        Open(order);
    }
    void Open(const std::string& name) {
        dm->hdsOrder.Close();
        dm->hdsOrder.SetTableName(name + ".dbf");
        dm->hdsOrder.SetIndexFiles({name + ".cdx"});
        dm->hdsOrder.SetIndexName("NAME");
        dm->hdsOrder.SetEncryptionKey(dm->GetPriceKey());
        dm->hdsOrder.Open();
        dm->Recount(true, true);
        dm->SetOrderedLines(dm->RecordCountTotal());
    }
};

TSession& Session() {
    static TSession session;
    return session;
}

void BM_Recount(benchmark::State& state) {
    TDM& dm = *Session().dm;
    dm.SetFilter(0, "");
    for (auto _ : state) dm.Recount(true, true);
    state.counters["rows"] = dm.RecordCountTotal();
    state.counters["sum"] = dm.OrderSumTotal();
}
BENCHMARK(BM_Recount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SetNameFilter(benchmark::State& state) {
    TDM& dm = *Session().dm;
    for (auto _ : state) {
        state.PauseTiming();
        dm.SetFilter(0, "");
        state.ResumeTiming();
        dm.SetFilter(2, "abc");
    }
    state.counters["rows"] = dm.RecordCountTotal();
    dm.SetFilter(0, "");
}
BENCHMARK(BM_SetNameFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_QuantityPost(benchmark::State& state) {
    TDM& dm = *Session().dm;
    TDbfDataSet& order = dm.hdsOrder;
    // 1: written through at once, as the order table is; 0: without the
    // flush to the disk, the data module's and the engine's own work.
    const bool writeThrough = state.range(0) != 0;
    order.SetAutoFlush(writeThrough);
    const int rows = order.VisibleRowCount();
    std::mt19937 random(7);
    std::vector<double> times;
    TField& quantity = order.FieldByName("ORDER");
    TField& box = order.FieldByName("BOX");
    for (auto _ : state) {
        order.GotoRow(static_cast<int>(random() % static_cast<unsigned>(rows)));
        // A multiple of the box, so the cursor may leave the row again.
        const int b = std::max(1, box.AsInteger());
        const int value = random() % 2 ? 0 : b * (1 + static_cast<int>(random() % 9));
        const auto start = std::chrono::steady_clock::now();
        order.Edit();
        quantity.SetAsInteger(value);
        order.Post();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        times.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    order.SetAutoFlush(true);
}
BENCHMARK(BM_QuantityPost)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_SwitchClient(benchmark::State& state) {
    TSession& session = Session();
    TDM& dm = *session.dm;
    // Client 1 ("PRICE") and client 2 ("ROUND(PRICE*FORCOUNT_K,2)") both
    // work with "price".
    int next = 1;
    TIniFile ini(dm.DataFolder() / "orders" / (session.order + ".ini"));
    for (auto _ : state) {
        state.PauseTiming();
        ini.WriteInteger("Options", "ClientId", next);
        state.ResumeTiming();
        dm.SetCurrentClient(next);
        dm.Recount(true, true);
        next = next == 1 ? 2 : 1;
    }
    state.counters["sum"] = dm.OrderSumTotal();
}
BENCHMARK(BM_SwitchClient)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SwitchClientMovingOrder(benchmark::State& state) {
    TSession& session = Session();
    TDM& dm = *session.dm;
    int next = dm.ClientId() == 1 ? 2 : 1;
    for (auto _ : state) {
        Port().Answer(MsgBox::IdOk);
        dm.SetCurrentClient(next);
        next = next == 1 ? 2 : 1;
    }
    state.counters["sum"] = dm.OrderSumTotal();
}
BENCHMARK(BM_SwitchClientMovingOrder)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
