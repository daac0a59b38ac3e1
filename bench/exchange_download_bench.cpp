// Downloads from the reference supplier server on loopback (nginx + PHP-FPM
// running exch.php, started by this program and stopped at its end): a 50 MB
// file over HTTP and HTTPS, and the same file cut by Cancel at 60 % and then
// resumed from the part's size. Reports throughput and the CPU time per MB of
// this process (the client) and of the server's processes.
//
// Run: build/default/bench/exchange_download_bench

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "exchange/ExchangeProtocol.h"

namespace fs = std::filesystem;

namespace {

// The size is 52 428 800 bytes; throughput and MB figures are reckoned from it.
constexpr int64_t kFileSize = 50LL * 1024 * 1024;
const fs::path kWork = fs::path(MIRVAK_BENCH_WORK) / "exchange";
const std::string kScript = std::string(MIRVAK_SOURCE_DIR) + "/scripts/supplier-server";

// Keeps the last percent reported so the cancel predicate in BM_CutAndResume can read it. Status
// text is dropped.
class TNullProgress : public TProgressPort {
public:
    int last = 0;
    void SetProgress(int percent) override { last = percent; }
    void ShowStatus(const std::string&) override {}
};

// A port nothing listens on now, from the system's own choice.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address's port is zero, so bind lets the system pick a free port, and getsockname reads
    // that port back.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

int Run(const std::string& command) {
    // Returns the shell's status; callers treat any nonzero value as failure.
    return std::system(command.c_str());
}

struct TServer {
    fs::path root;
    int port = 0;
};

// The server's processes: the masters of nginx and PHP-FPM and their children.
double ServerCpuSeconds(const fs::path& root) {
    std::vector<long> masters;
    for (const char* name : {"nginx.pid", "php-fpm.pid"}) {
        std::ifstream in(root / "run" / name);
        long pid = 0;
        // A missing or unreadable pid file just leaves that master out of the count.
        if (in >> pid) masters.push_back(pid);
    }
    double ticks = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the numeric entries of /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // The command name inside the parentheses may contain spaces, so fields are read after the
        // last ')'. The +2 skips the parenthesis and the space after it.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        long ppid = 0, skip = 0, utime = 0, stime = 0;
        fields >> state >> ppid;
        // After the state and the parent pid, nine fields are skipped to reach utime and stime,
        // fields 14 and 15 of the stat line.
        for (int i = 0; i < 9; ++i) fields >> skip;
        fields >> utime >> stime;
        const long pid = std::stol(name);
        for (long master : masters) {
            // Counts each master and its direct children, in clock ticks.
            if (pid == master || ppid == master) ticks += static_cast<double>(utime + stime);
        }
    }
    // Example: 250 ticks at 100 ticks per second give 2.5 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

const TServer& Server(bool https) {
    static TServer servers[2];
    static bool started = false;
    if (!started) {
        started = true;
        for (int i = 0; i < 2; ++i) {
            TServer& s = servers[i];
            s.root = kWork / (i ? "https" : "http");
            // Stops any server left running at this root before the demo data is made again. Its
            // output and status are ignored.
            Run("'" + kScript + "' stop '" + s.root.string() + "' >/dev/null 2>&1");
            if (Run("'" + kScript + "' demo '" + s.root.string() + "' >/dev/null") != 0) {
                throw std::runtime_error("the demo supplier could not be made");
            }
            const fs::path big = s.root / "users" / "demo" / "in" / "big.bin";
            // Writes kFileSize random bytes. The status is not checked; a short file shows up
            // later as "incomplete download".
            Run("head -c " + std::to_string(kFileSize) + " /dev/urandom > '" + big.string() + "'");
            s.port = FreePort();
            const std::string start = "'" + kScript + "' start '" + s.root.string() + "' --port " +
                                      std::to_string(s.port) + (i ? " --https" : "") +
                                      " >/dev/null";
            if (Run(start) != 0) throw std::runtime_error("the server did not start");
        }
        // Both servers are stopped at program exit. The lambda captures nothing and reaches the
        // static array directly.
        std::atexit([] {
            for (const TServer& s : servers)
                Run("'" + kScript + "' stop '" + s.root.string() + "' >/dev/null 2>&1");
        });
    }
    return servers[https ? 1 : 0];
}

// `resume` is passed as httpRest. The HTTPS case trusts the certificate kept in its own server
// root.
TConnectionSettings Settings(bool https, bool resume) {
    const TServer& s = Server(https);
    TExchangeParams params;
    params.httpHost = "127.0.0.1/mirvak";
    params.httpName = "demo";
    params.httpPass = "demo";
    params.httpPort = s.port;
    params.httpRest = resume;
    params.httpSsl = https;
    TConnectionSettings settings = MakeConnectionSettings(params, {});
    if (https) settings.trustFile = s.root / "ssl" / "server.crt";
    return settings;
}

void Report(benchmark::State& state, bool https, double serverCpu) {
    // Each iteration counts as one whole file of kFileSize bytes.
    state.SetBytesProcessed(state.iterations() * kFileSize);
    const double megabytes =
        static_cast<double>(state.iterations() * kFileSize) / (1024.0 * 1024.0);
    // Example: 10 iterations are 500 MB; 1.2 s of server CPU then gives 2.4 ms per MB.
    state.counters["server_cpu_ms_per_MB"] = serverCpu * 1000.0 / megabytes;
    state.SetLabel(https ? "https" : "http");
}

// The whole file, fetched anew each time.
void BM_Download(benchmark::State& state) {
    const bool https = state.range(0) != 0;
    const fs::path local = kWork / "download.bin";
    TNullProgress progress;
    // The cancel predicate is always false, so each fetch runs to the end.
    TExchangeProtocol protocol(Settings(https, false), progress, [] { return false; });
    // The server CPU is sampled before and after the loop, so the difference covers every
    // iteration.
    const double serverBefore = ServerCpuSeconds(Server(https).root);
    for (auto _ : state) {
        // The same local file is rewritten on each iteration; its size is checked only once, after
        // the loop.
        protocol.GetFileIfNewer("in", "", local, "big.bin");
    }
    if (FileSizeOf(local) != kFileSize) state.SkipWithError("incomplete download");
    Report(state, https, ServerCpuSeconds(Server(https).root) - serverBefore);
}

// Cancel at 60 %, then the resumed fetch of the rest.
void BM_CutAndResume(benchmark::State& state) {
    const bool https = state.range(0) != 0;
    const fs::path local = kWork / "resume.bin";
    TNullProgress progress;
    const double serverBefore = ServerCpuSeconds(Server(https).root);
    for (auto _ : state) {
        // The part is removed so each cut starts from an empty file.
        fs::remove(local);
        progress.last = 0;
        // Cancels once 60 percent has been reported. The cut is expected to end in EAbort; a
        // normal return marks the run with an error.
        TExchangeProtocol cut(Settings(https, true), progress, [&] { return progress.last >= 60; });
        try {
            cut.GetFileIfNewer("in", "", local, "big.bin");
            state.SkipWithError("the transfer was not cut");
        } catch (const EAbort&) {
        }
        // Reset so the resumed fetch's progress starts from zero.
        progress.last = 0;
        // The size of the part at the cut, which the resumed fetch continues from.
        const int64_t part = FileSizeOf(local);
        TExchangeProtocol resume(Settings(https, true), progress, [] { return false; });
        resume.GetFileIfNewer("in", "", local, "big.bin");
        // Overwritten on each iteration, so the counter shows the last cut. Example: 31 457 280
        // bytes gives 60.
        state.counters["cut_at_percent"] = static_cast<double>(part) * 100.0 / kFileSize;
    }
    if (FileSizeOf(local) != kFileSize) state.SkipWithError("incomplete download");
    Report(state, https, ServerCpuSeconds(Server(https).root) - serverBefore);
}

}  // namespace

// Arg 0 is HTTP and 1 is HTTPS. Real time is measured, over at least 3 seconds.
BENCHMARK(BM_Download)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CutAndResume)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

BENCHMARK_MAIN();
