#pragma once
// The benchmark price tables: the 200 000-row table shipped (gzipped) with the
// benchmarks, and tables of other sizes made from it, unpacked into the build
// folder once and reused. Also the workload input files and a peak-memory
// reading for the reports.

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A price table with `rows` records (text in code page 866, no index): 200 000
// is the shipped table; fewer rows take its first records; more repeat its
// records with new IDs (the record number, eleven digits). Made on first use.
std::filesystem::path BenchPriceTable(int rows);

// A fresh copy of BenchPriceTable(rows) in the work folder under `name`.
std::filesystem::path FreshCopyOfPriceTable(int rows, const std::string& name);

// The folder benchmarks may write into.
std::filesystem::path BenchWorkDir();

// Pairs of integers per line of a shipped workload input file.
std::vector<std::pair<int, int>> ReadBenchPairs(const std::string& fileName);

// Peak resident memory of the process in kB since the last reset.
size_t PeakRssKb();
void ResetPeakRss();
