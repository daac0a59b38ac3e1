// Compound index benchmarks on a 200 000-row price table: building the NAME
// tag on UPPER(NAME) (C 100) and the ORDER tag on ORDER FOR ORDER>0, 10 000
// seeks by name prefix, 10 000 updates of ORDER with three tags open. Each
// reports the peak memory it added over what was in use when it started.
//
// The table is generated unless MIRVAK_BENCH_TABLE names a DBF file (such as
// the unpacked shared benchmark table); the seek and update lists then come
// from bench_200k_w6_recno_prefixlen.txt and bench_200k_w7_recno_neworder.txt
// beside it when present.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxKeySorter.h"
#include "engine/index/CdxTag.h"
#include "support/CdxBenchTable.h"

namespace fs = std::filesystem;

namespace {

// Builds a shared table once per process and times four index tasks on it: sorting NAME keys
// alone, building the NAME and ORDER tags, seeking name prefixes, and updating ORDER with three
// tags open. Data() makes the table, the seek and update lists and a work folder for this process
// on first use, and TCleanup deletes that folder at exit. Around each timed step, StartMemory
// trims the heap and resets the peak resident size, and ReportMemory then reads the new peak.
// SEEK.CDX and THREE.CDX are built once and reused.
struct TBenchData {
    std::unique_ptr<TBenchTable> table;
    std::vector<std::pair<int, int>> seeks;    // record, prefix length
    std::vector<std::pair<int, int>> updates;  // record, new ORDER
    fs::path folder;
};

TBenchData& Data() {
    // The lambda runs once, on the first call. Pairs read from the files are kept and the rest up
    // to 10 000 are generated, so a file with 4 000 seeks gets 6 000 more.
    static TBenchData data = [] {
        TBenchData d;
        if (const char* path = std::getenv("MIRVAK_BENCH_TABLE")) {
            d.table = TBenchTable::Load(path);
            const fs::path dir = fs::path(path).parent_path();
            d.seeks = LoadPairs(dir / "bench_200k_w6_recno_prefixlen.txt");
            d.updates = LoadPairs(dir / "bench_200k_w7_recno_neworder.txt");
        } else {
            d.table = TBenchTable::Generate(200000, 20240501);
        }
        // The fixed seed 17 makes the generated pairs the same on every run.
        std::mt19937 random(17);
        const int rows = d.table->RecordCount();
        for (int i = static_cast<int>(d.seeks.size()); i < 10000; ++i) {
            // Record numbers run from 1 to rows, and prefix lengths from 3 to 12 characters.
            d.seeks.emplace_back(1 + static_cast<int>(random() % rows),
                                 3 + static_cast<int>(random() % 10));
        }
        for (int i = static_cast<int>(d.updates.size()); i < 10000; ++i) {
            // About half the updates set ORDER to 0, which fails the ORDER>0 condition of the
            // ORDER tag. The rest pick a value from 1 to 999.
            d.updates.emplace_back(1 + static_cast<int>(random() % rows),
                                   random() % 2 ? 0 : 1 + static_cast<int>(random() % 999));
        }
        // The process id keeps concurrent runs from sharing a folder.
        d.folder = fs::temp_directory_path() / ("cdx_bench_" + std::to_string(getpid()));
        fs::create_directories(d.folder);
        return d;
    }();
    return data;
}

// A global whose destructor removes the work folder at program exit. The error_code overload keeps
// a failed removal from throwing.
struct TCleanup {
    ~TCleanup() {
        std::error_code ec;
        fs::remove_all(Data().folder, ec);
    }
} cleanup;

// Returns the number after the first line that starts with field, in kB as /proc/self/status gives
// it, or 0 when no line matches.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    }
    return 0;
}

// Gives freed heap back and resets the peak resident size, so that VmHWM
// tells the peak from now on.
long StartMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    // This is the current resident size, which ReportMemory subtracts from the later peak.
    return StatusKb("VmRSS:");
}

void ReportMemory(benchmark::State& state, long startKb) {
    // peak_MB is the whole process peak, and added_peak_MB only the part above the start. A 900
    // 000 kB peak over a 300 000 kB start gives about 586 MB added.
    state.counters["peak_MB"] = static_cast<double>(StatusKb("VmHWM:")) / 1024;
    state.counters["added_peak_MB"] = static_cast<double>(StatusKb("VmHWM:") - startKb) / 1024;
}

// A new key compiler is made for each call. BM_UpdateOrder calls this three times on one file to
// get three tags.
void Build(const fs::path& path, const char* tag, const char* key, const char* forExpression) {
    TBenchData& d = Data();
    TBenchKeyCompiler compiler(*d.table);
    AddIndexTag(path.string(), tag, key, forExpression, true, false, false, compiler, *d.table);
}

// Reopens the file only to report how many keys the named tag holds. It is called while timing is
// paused.
size_t TagKeys(const fs::path& path, const char* tag) {
    TBenchData& d = Data();
    TBenchKeyCompiler compiler(*d.table);
    TCdxFile file(path.string());
    file.Open(false, false, &compiler);
    return file.FindTag(tag)->KeyCount();
}

// The baseline for building: evaluating and sorting the keys alone.
void BM_SortNameKeys(benchmark::State& state) {
    TBenchData& d = Data();
    TBenchKeyCompiler compiler(*d.table);
    for (auto _ : state) {
        const long start = StartMemory();
        auto expression = compiler.Compile("UPPER(NAME)", "");
        TCdxKeySorter sorter(100);
        // Room for one key per record is reserved up front, so regrowth does not enter the time.
        sorter.Reserve(static_cast<size_t>(d.table->RecordCount()));
        TKeyVariant value;
        std::string key;
        // Each record's UPPER(NAME) value is encoded as a C key of width 100 and added with its
        // record number.
        d.table->ScanRecords([&](int recNo, std::string_view record) {
            expression->Key(record, recNo, value);
            CdxEncodeKey(value, 'C', 100, key);
            sorter.Add(key.data(), static_cast<uint32_t>(recNo));
        });
        sorter.Sort(false);
        // Reading one result keeps the sort from being optimised away.
        benchmark::DoNotOptimize(sorter.RecNo(0));
        state.counters["keys"] = static_cast<double>(sorter.Count());
        ReportMemory(state, start);
    }
}

void BM_BuildNameTag(benchmark::State& state) {
    const fs::path path = Data().folder / "NAME.CDX";
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the file makes each repetition build the tag into a new file.
        fs::remove(path);
        const long start = StartMemory();
        state.ResumeTiming();
        Build(path, "NAME", "UPPER(NAME)", "");
        state.PauseTiming();
        ReportMemory(state, start);
        state.counters["keys"] = static_cast<double>(TagKeys(path, "NAME"));
        state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
        state.ResumeTiming();
    }
}

void BM_BuildOrderTag(benchmark::State& state) {
    const fs::path path = Data().folder / "ORDER.CDX";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(path);
        const long start = StartMemory();
        state.ResumeTiming();
        // With FOR ORDER>0, the key count read afterwards covers only records whose ORDER is above
        // zero.
        Build(path, "ORDER", "ORDER", "ORDER>0");
        state.PauseTiming();
        ReportMemory(state, start);
        state.counters["keys"] = static_cast<double>(TagKeys(path, "ORDER"));
        state.ResumeTiming();
    }
}

void BM_SeekNamePrefix(benchmark::State& state) {
    TBenchData& d = Data();
    const fs::path path = d.folder / "SEEK.CDX";
    // The file is built only on first use; later repetitions in this process reuse it.
    if (!fs::exists(path)) Build(path, "NAME", "UPPER(NAME)", "");
    TBenchKeyCompiler compiler(*d.table);
    auto expression = compiler.Compile("UPPER(NAME)", "");
    std::vector<std::string> searches;
    TKeyVariant value;
    // Each search is the prefix of an existing record's uppercase name. A length of 5 takes its
    // first five characters.
    for (const auto& [recNo, length] : d.seeks) {
        expression->Key(d.table->Record(recNo), recNo, value);
        searches.push_back(
            CdxSearchKey(value.text.substr(0, static_cast<size_t>(length)), 'C', 100));
    }
    for (auto _ : state) {
        state.PauseTiming();
        const long start = StartMemory();
        TCdxFile file(path.string());
        file.Open(false, false, &compiler);
        TCdxTag& tag = *file.FindTag("NAME");
        state.ResumeTiming();
        int found = 0;
        // SeekKey's result is added up as found for each search.
        for (const std::string& search : searches) found += tag.SeekKey(search, false, false);
        state.PauseTiming();
        state.counters["found"] = found;
        ReportMemory(state, start);
        state.ResumeTiming();
    }
}

void BM_UpdateOrder(benchmark::State& state) {
    TBenchData& d = Data();
    const fs::path built = d.folder / "THREE.CDX";
    // The three-tag file is built once. Each repetition copies it, so every run starts from the
    // same index.
    if (!fs::exists(built)) {
        Build(built, "NAME", "UPPER(NAME)", "");
        Build(built, "ORDER", "ORDER", "ORDER>0");
        Build(built, "COUNTRY", "UPPER(COUNTRY)", "");
    }
    const fs::path path = d.folder / "UPDATE.CDX";
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(built, path, fs::copy_options::overwrite_existing);
        // The updates go to a table constructed from the shared one, not to d.table itself.
        auto table = std::make_unique<TBenchTable>(*d.table);
        TBenchKeyCompiler compiler(*table);
        const long start = StartMemory();
        {
            TCdxIndexList list(*table, compiler);
            list.Open(path.string(), false, true);
            state.ResumeTiming();
            for (const auto& [recNo, order] : d.updates)
                table->SetNumber(recNo, "ORDER", order, &list);
            list.CloseAll();
            state.PauseTiming();
        }
        ReportMemory(state, start);
        {
            TCdxFile file(path.string());
            file.Open(false, false, &compiler);
            state.counters["order_keys"] = static_cast<double>(file.FindTag("ORDER")->KeyCount());
        }
        // The size of the updated copy over the three-tag original.
        state.counters["file_growth_KB"] =
            static_cast<double>(fs::file_size(path) - fs::file_size(built)) / 1024;
        state.ResumeTiming();
    }
}

// Statistics over the five repetitions, added as the min and max aggregates.
double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// Each repetition is one iteration, since each builds or rewrites files. There are five
// repetitions, only aggregates are shown, and time is wall-clock.
#define CDX_BENCHMARK(name)             \
    BENCHMARK(name)                     \
        ->Iterations(1)                 \
        ->Repetitions(5)                \
        ->ComputeStatistics("min", Min) \
        ->ComputeStatistics("max", Max) \
        ->DisplayAggregatesOnly(true)   \
        ->UseRealTime()                 \
        ->Unit(benchmark::kMillisecond)

CDX_BENCHMARK(BM_SortNameKeys);
CDX_BENCHMARK(BM_BuildNameTag);
CDX_BENCHMARK(BM_BuildOrderTag);
CDX_BENCHMARK(BM_SeekNamePrefix);
CDX_BENCHMARK(BM_UpdateOrder);

}  // namespace

BENCHMARK_MAIN();
