// A receive session with a 200 000-row price list from the reference supplier
// server on loopback (started by this program, stopped at its end), through
// RunExchange as the main window runs it: control information, download of
// the price archive, unpacking, the supplier tags rebuilt, the archive purge
// and table pack, and the new order made from the fresh price list. Each step's
// time is reported as a counter (seconds per session):
//   backup    the tables copied into "old", PARAMS held, orders checked
//   connect   caption to the price-list search (control information)
//   download  the price archive's transfer
//   unpack    unpacking into the data folder, tags rebuilt, tables reopened
//   pack      archive purge and pack of CLIENTS, ARCHIV_H, ARCHIV
//   new_order the new order (a copy of the price file with its index)
//
// Run: build/default/bench/exchange_session_bench [--rows N in MIRVAK_BENCH_ROWS]

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "common/DataSetHelpers.h"
#include "common/MainWindowPort.h"
#include "common/ScriptedPort.h"
#include "common/UserInterfacePort.h"
#include "exchange/Exchange.h"
#include "exchange/HeadlessExchangeWindow.h"
#include "store/DModule.h"
#include "store/Installation.h"

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

namespace {

const fs::path kWork = fs::path(MIRVAK_BENCH_WORK) / "exchange-session";
const std::string kScript = std::string(MIRVAK_SOURCE_DIR) + "/scripts/supplier-server";

int Rows() {
    const char* rows = std::getenv("MIRVAK_BENCH_ROWS");
    return rows ? std::atoi(rows) : 200000;
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

int Run(const std::string& command) {
    return std::system(command.c_str());
}

// The time each step was reached, by the status lines and window calls.
class TStepClock : public THeadlessExchangeWindow, public TMainWindowPort {
public:
    std::map<std::string, TClock::time_point> marks;
    void Mark(const std::string& name) {
        if (!marks.count(name)) marks[name] = TClock::now();
    }
    void SetCaption(const std::string&) override { Mark("start"); }
    void SetStatus(const std::string& text) override {
        if (text == "Поиск прайс-листов") Mark("search");
        if (text.rfind("Загрузка прайс-листа", 0) == 0) Mark("download");
        if (text == "Отключение от Web-сервера") Mark("disconnect");
        if (text == "Распаковка прайс-листа") Mark("unpack");
    }
    void ShowResult(const std::vector<std::string>&, bool) override { Mark("result"); }
    void UpdatePriceDate() override { Mark("unpacked"); }

    double Seconds(const std::string& from, const std::string& to) const {
        const auto a = marks.find(from), b = marks.find(to);
        if (a == marks.end() || b == marks.end()) return 0;
        return std::chrono::duration<double>(b->second - a->second).count();
    }
};

struct TSetup {
    fs::path data;
    fs::path server;
    int port = 0;
};

const TSetup& Setup() {
    static TSetup setup;
    static bool made = false;
    if (made) return setup;
    made = true;
    setup.data = kWork / "data";
    setup.server = kWork / "server";
    Run("'" + kScript + "' stop '" + setup.server.string() + "' >/dev/null 2>&1");
    fs::remove_all(setup.data);
    TInstallationOptions options;
    options.demo = true;
    options.rows = Rows();
    MakeInstallation(setup.data, options);
    if (Run("'" + kScript + "' demo '" + setup.server.string() + "' >/dev/null") != 0)
        throw std::runtime_error("the demo supplier could not be made");
    const fs::path prices = setup.server / "users" / "demo" / "prices";
    fs::remove(prices / "price.zip");
    if (Run("cd '" + setup.data.string() + "' && zip -q -X '" + (prices / "price.zip").string() +
            "' price.dbf") != 0)
        throw std::runtime_error("zip failed");
    setup.port = FreePort();
    if (Run("'" + kScript + "' start '" + setup.server.string() + "' --port " +
            std::to_string(setup.port) + " >/dev/null") != 0)
        throw std::runtime_error("the server did not start");
    std::atexit([] { Run("'" + kScript + "' stop '" + Setup().server.string() + "' >/dev/null 2>&1"); });
    return setup;
}

void BM_ReceiveSession(benchmark::State& state) {
    const TSetup& setup = Setup();
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    TDM dm(setup.data);
    dm.hdsParams.First();
    AssignFieldValues(dm.hdsParams,
                      {"HTTP_HOST=127.0.0.1/mirvak", "HTTP_PORT=" + std::to_string(setup.port),
                       "HTTP_NAME=demo", "HTTP_PASS=demo", "HTTP_REST=True", "CONN_COUNT=1",
                       "CONN_MODE=", "AUTO_ORDER=True", "GET_INFO=False"});
    std::map<std::string, double> totals;
    for (auto _ : state) {
        state.PauseTiming();
        dm.CloseCurrentOrder(false);
        dm.ClearTmpFolder();
        fs::remove(dm.DataFile("in", "price.zip"));
        fs::remove(dm.DataFile("price.dbf"));
        for (const auto& entry : fs::directory_iterator(dm.DataFile("orders"))) fs::remove(entry);
        TStepClock clock;
        dm.SetMainWindow(&clock);
        TExchangeSetup exchange(clock);
        exchange.interactive = false;
        TProgramRunFlags flags;
        exchange.flags = &flags;
        state.ResumeTiming();
        clock.Mark("begin");
        const TExchangeOutcome outcome = RunExchange(dm, 1, exchange);
        clock.Mark("end");
        state.PauseTiming();
        dm.SetMainWindow(nullptr);
        if (outcome.result != TModalResult::Ok) {
            state.SkipWithError(("exchange failed: " + outcome.error).c_str());
            break;
        }
        totals["backup"] += clock.Seconds("begin", "start");
        totals["connect"] += clock.Seconds("start", "search");
        totals["download"] += clock.Seconds("download", "disconnect");
        totals["unpack"] += clock.Seconds("unpack", "unpacked");
        totals["pack"] += clock.Seconds("unpacked", "result");
        totals["new_order"] += clock.Seconds("result", "end");
        state.ResumeTiming();
    }
    for (const auto& [name, seconds] : totals)
        state.counters[name] = benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = Rows();
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(fs::file_size(setup.data / "price.dbf")));
}
BENCHMARK(BM_ReceiveSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
