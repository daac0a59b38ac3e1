/*
 * Measures one timed section (wall time on the steady clock, process CPU time, peak resident size
 * and its growth) and sums up repeated measures by median, range and nearest-rank percentile.
 * TimeSection calls ResetPeakRss before it reads the start size, so the PeakRssKb read afterwards
 * covers only the section. Resident sizes come from /proc/self/status and are in kB.
 */
#include "bench/support/WorkloadTiming.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <string>

#include "bench/support/BenchTables.h"

namespace {

double CpuMsNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

size_t CurrentRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line reads like "VmRSS:   1234 kB"; substr(6) keeps the blanks and the number, and
        // stoul skips the leading blanks and stops at " kB". Without such a line the result is 0.
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
    }
    return 0;
}

TRepetition TimeSection(const std::function<void()>& section) {
    // Freed heap memory goes back to the system first, so that the growth
    // seen is what the section takes, not reuse of earlier workloads' memory.
    malloc_trim(0);
    ResetPeakRss();
    const size_t startRss = CurrentRssKb();
    const double cpuStart = CpuMsNow();
    const auto wallStart = std::chrono::steady_clock::now();
    section();
    const auto wallEnd = std::chrono::steady_clock::now();
    const double cpuEnd = CpuMsNow();
    TRepetition rep;
    rep.wallMs = std::chrono::duration<double, std::milli>(wallEnd - wallStart).count();
    rep.cpuMs = cpuEnd - cpuStart;
    rep.peakRssKb = PeakRssKb();
    // When the peak stays below the size at the start, the growth is clamped to 0 rather than
    // wrapping the unsigned difference.
    rep.growthRssKb = rep.peakRssKb > startRss ? rep.peakRssKb - startRss : 0;
    return rep;
}

TSpread SpreadOf(std::vector<double> values) {
    TSpread spread;
    if (values.empty()) return spread;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    spread.min = values.front();
    spread.max = values.back();
    return spread;
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // With 10 values and share 0.95, rank is ceil(9.5) = 10, so values[9], the largest, is
    // returned; share 0 gives rank 0, which is clamped to 1, the minimum.
    const auto rank = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}
