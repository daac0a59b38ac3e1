#pragma once
// Timing of benchmark repetitions: wall and CPU time of one timed section,
// the memory it took (peak resident size during the section, and its growth
// over the resident size at the start), and the median, minimum and maximum
// over repetitions.

#include <cstddef>
#include <functional>
#include <vector>

struct TRepetition {
    double wallMs = 0;
    double cpuMs = 0;
    size_t peakRssKb = 0;    // peak resident size of the process during the section
    size_t growthRssKb = 0;  // that peak less the resident size at the start
};

// Runs section once and measures it (after handing freed heap memory back
// to the system).
TRepetition TimeSection(const std::function<void()>& section);

// Resident size of the process now, in kB.
size_t CurrentRssKb();

struct TSpread {
    double median = 0;
    double min = 0;
    double max = 0;
};

// Median (mean of the two middle values for an even count), min and max.
TSpread SpreadOf(std::vector<double> values);
// The value below which the given share of the values lies (nearest rank).
double Percentile(std::vector<double> values, double share);
