// The engine workloads W1 to W8 of bench/data/WORKLOADS.md and the two
// interactive cases of the price grid, each repeated on a fresh copy of the
// benchmark table. Prints wall time (median, min, max), the median CPU time
// and the peak resident memory per workload; every check value is verified
// and a wrong one makes the run fail (exit code 1).
//
//   engine_workloads_bench [--rows 50000|200000|1000000] [--reps N]
//                          [--only W1,W3,MASK,...]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/BenchTables.h"
#include "bench/support/EngineWorkloads.h"
#include "bench/support/WorkloadTiming.h"

namespace {

// Defaults are 200 000 rows and 5 repetitions. An empty `only` list means every workload runs (see
// Selected).
struct TOptions {
    int rows = 200000;
    int reps = 5;
    std::vector<std::string> only;
};

// Median targets at 200 000 rows: the aim, and the figure never to exceed.
struct TTarget {
    // Compared with the median wall time of the repetitions, in the same milliseconds as the
    // printed "wall ms" column.
    double aim;
    double limit;
};

// MASK has the same aim and limit, so its verdict is either "met" or "over limit", never "within
// limit". POST has no entry, so Verdict leaves its line without one.
const std::map<std::string, TTarget> kTargets = {
    {"W1", {375, 750}}, {"W2", {200, 395}}, {"W3", {45, 88}},
    {"W4", {15, 28}},   {"W5", {200, 410}}, {"W6", {55, 110}},
    {"W7", {180, 360}}, {"W8", {380, 760}}, {"MASK", {30, 30}},
};
// Compared with the 99th percentile of the per-operation times, and only at 200 000 rows.
constexpr double kPostP99TargetMs = 1.0;

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: engine_workloads_bench [--rows 50000|200000|1000000] [--reps N] "
                 "[--only W1,W2,...,MASK,POST]\n");
    // Exit code 2 keeps a usage error apart from failed checks, which exit with 1.
    std::exit(2);
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so a last argument without one prints the usage.
        if (i + 1 >= argc) Usage();
        const std::string value = argv[++i];
        if (arg == "--rows") {
            // atoi gives 0 for text that is not a number, so "--rows x" or "--reps x" is caught by
            // the range check below.
            options.rows = std::atoi(value.c_str());
        } else if (arg == "--reps") {
            options.reps = std::atoi(value.c_str());
        } else if (arg == "--only") {
            std::stringstream list(value);
            std::string id;
            while (std::getline(list, id, ',')) options.only.push_back(id);
        } else {
            Usage();
        }
    }
    // Rows below 1000 or fewer than one repetition stop the run with the usage.
    if (options.rows < 1000 || options.reps < 1) Usage();
    return options;
}

bool Selected(const TOptions& options, const std::string& id) {
    if (options.only.empty()) return true;
    for (const std::string& wanted : options.only) {
        if (wanted == id) return true;
    }
    return false;
}

// Reads only the first field of /proc/loadavg, the one-minute load average. If the file cannot be
// read, the result is an empty string.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

// The verdict on a median against the aim and the limit (200 000 rows only).
std::string Verdict(const std::string& id, double median, int rows) {
    const auto it = kTargets.find(id);
    // Gives an empty verdict for any other row count and for ids without targets.
    if (rows != 200000 || it == kTargets.end()) return "";
    char text[96];
    // Example: W3 with a median of 60 is above its aim of 45 but not above its limit of 88, so it
    // gets "MISSED (within limit)".
    const char* verdict = median <= it->second.aim     ? "met"
                          : median <= it->second.limit ? "MISSED (within limit)"
                                                       : "MISSED (over limit)";
    std::snprintf(text, sizeof text, "aim %g, limit %g: %s", it->second.aim, it->second.limit,
                  verdict);
    return text;
}

// Runs one workload's repetitions; false when a check failed.
bool RunWorkload(TWorkload& workload, const TOptions& options) {
    std::vector<double> wall, cpu, operations;
    // Peak memory and memory growth are the maxima over all repetitions, not medians.
    size_t peakKb = 0, growthKb = 0;
    try {
        for (int rep = 1; rep <= options.reps; ++rep) {
            // Prepare runs before TimeSection and Check after it, so only Run is timed.
            workload.Prepare(rep);
            const TRepetition r = TimeSection([&] { workload.Run(); });
            // Any exception from Prepare, Run or Check ends this workload's repetitions and is
            // reported as FAILED.
            workload.Check(rep);
            if (const auto* times = workload.OperationTimesMs()) {
                operations.insert(operations.end(), times->begin(), times->end());
            }
            // Finish is also called on the failure path below, so each repetition is closed
            // whether it succeeds or throws.
            workload.Finish();
            wall.push_back(r.wallMs);
            cpu.push_back(r.cpuMs);
            peakKb = std::max(peakKb, r.peakRssKb);
            growthKb = std::max(growthKb, r.growthRssKb);
        }
    } catch (const std::exception& e) {
        workload.Finish();
        std::printf("%-4s FAILED: %s\n", workload.Id().c_str(), e.what());
        std::fflush(stdout);
        return false;
    }
    const TSpread w = SpreadOf(wall);
    const TSpread c = SpreadOf(cpu);
    std::printf("%-4s %-44s %8.1f %8.1f %8.1f %8.1f %8.1f %7.1f  %s\n", workload.Id().c_str(),
                workload.What().c_str(), w.median, w.min, w.max, c.median,
                static_cast<double>(peakKb) / 1024, static_cast<double>(growthKb) / 1024,
                Verdict(workload.Id(), w.median, options.rows).c_str());
    // A bound of zero means the workload has no memory bound, and no memory line is printed.
    if (const size_t bound = workload.MemoryBoundKb()) {
        std::printf("     memory growth %.1f MB, bound (twice the keys sorted) %.1f MB: %s\n",
                    static_cast<double>(growthKb) / 1024, static_cast<double>(bound) / 1024,
                    growthKb <= bound ? "met" : "MISSED");
    }
    if (!operations.empty()) {
        const TSpread op = SpreadOf(operations);
        const double p99 = Percentile(operations, 0.99);
        std::printf(
            "     per operation (%zu): median %.4f ms, 99th percentile %.4f ms, max %.3f ms",
            operations.size(), op.median, p99, op.max);
        // The p99 aim is judged only at 200 000 rows, the same rule Verdict uses.
        if (options.rows == 200000) {
            std::printf("; aim p99 <= %g ms: %s", kPostP99TargetMs,
                        p99 <= kPostP99TargetMs ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const TOptions options = ParseOptions(argc, argv);
    TWorkloadInputs inputs;
    inputs.rows = options.rows;
    try {
        inputs.seekKeys = ReadBenchPairs("bench_200k_w6_recno_prefixlen.txt");
        inputs.newOrders = ReadBenchPairs("bench_200k_w7_recno_neworder.txt");
        // Both input files must hold exactly 10 000 pairs. A shorter or longer file stops the
        // setup.
        if (inputs.seekKeys.size() != 10000 || inputs.newOrders.size() != 10000) {
            throw std::runtime_error("workload input files incomplete");
        }
        inputs.checks = WorkloadChecksFor(options.rows, inputs.newOrders);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot set up the workloads: %s\n", e.what());
        return 1;
    }

    // The order these are added in is the order the workloads run and print in.
    std::vector<std::unique_ptr<TWorkload>> workloads;
    workloads.push_back(MakeAppendWorkload(inputs));
    workloads.push_back(MakePriceSumWorkload(inputs));
    workloads.push_back(MakeNameTagWorkload(inputs));
    workloads.push_back(MakeOrderTagWorkload(inputs));
    workloads.push_back(MakeAbcCountWorkload(inputs));
    workloads.push_back(MakeSeekWorkload(inputs));
    workloads.push_back(MakeOrderEditWorkload(inputs));
    workloads.push_back(MakePackWorkload(inputs));
    workloads.push_back(MakeMaskFilterWorkload(inputs));
    workloads.push_back(MakeKeystrokePostWorkload(inputs));

    std::printf("%d rows, %d repetitions on fresh copies, load average %s\n", options.rows,
                options.reps, LoadAverage().c_str());
    std::printf("%-4s %-44s %8s %8s %8s %8s %8s %7s\n", "id", "workload", "wall ms", "min", "max",
                "cpu ms", "peak MB", "+MB");
    bool ok = true;
    for (auto& workload : workloads) {
        // RunWorkload is called before `&& ok`, so a failed workload does not stop the ones after
        // it from running.
        if (Selected(options, workload->Id())) ok = RunWorkload(*workload, options) && ok;
    }
    if (!ok) std::printf("check values failed\n");
    // The run exits with 1 if any selected workload failed, otherwise with 0.
    return ok ? 0 : 1;
}
