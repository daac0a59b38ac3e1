// What the clean-close mark costs when an index file is opened on the
// 200 000-row price table with the tags NAME (UPPER(NAME), C 100), ORDER
// (ORDER FOR ORDER>0) and COUNTRY (UPPER(COUNTRY)):
// - Clean: the last writer closed cleanly (every ordinary open);
// - AfterCrashIdle: a writer died between writes (key counts compared with
//   the records: one scan for the FOR expression, a walk of every leaf);
// - AfterCrashMidWrite: a writer died in the middle of a record write (the
//   same, plus the full structure check of every tag and the record's keys);
// - OutOfStepMark: a writer whose keys could not be entered, or a rebuild
//   cut short (every tag checked completely against the table).
// Also the cost per record write of keeping the mark, beside an update of
// ORDER with the three tags open.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxCleanClose.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/DbfIndexSource.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/expr/ExpUserLink.h"
#include "support/BenchTables.h"

namespace fs = std::filesystem;

namespace {

struct TTable {
    TDbfRecordFile file;
    std::unique_ptr<TExpUserLink> link;
    std::unique_ptr<TDbfIndexRecordSource> source;
    std::unique_ptr<TDbfIndexKeyCompiler> compiler;

    explicit TTable(const fs::path& path) {
        file.Open(path.string(), true, true);
        link = std::make_unique<TExpUserLink>(&file.Current());
        link->SetTranslateASCII(true);
        source = std::make_unique<TDbfIndexRecordSource>(file);
        compiler = std::make_unique<TDbfIndexKeyCompiler>(file, *link);
    }
};

const fs::path& TablePath() {
    static const fs::path path = [] {
        const fs::path table = FreshCopyOfPriceTable(200000, "crash_check.dbf");
        const fs::path cdx = fs::path(table).replace_extension(".cdx");
        fs::remove(cdx);
        fs::remove(TCdxCleanClose::SideFileName(cdx.string()));
        TTable t(table);
        AddIndexTag(cdx.string(), "NAME", "UPPER(NAME)", "", true, false, false, *t.compiler,
                    *t.source);
        AddIndexTag(cdx.string(), "ORDER", "ORDER", "ORDER>0", true, false, false, *t.compiler,
                    *t.source);
        AddIndexTag(cdx.string(), "COUNTRY", "UPPER(COUNTRY)", "", true, false, false, *t.compiler,
                    *t.source);
        return table;
    }();
    return path;
}

std::string IndexPath() {
    return fs::path(TablePath()).replace_extension(".cdx").string();
}

// A slot left by a writer that is gone: state 1 open, 2 writing recNo, 3 out
// of step.
void LeaveSlot(uint8_t state, uint32_t recNo) {
    const int fd = ::open(TCdxCleanClose::SideFileName(IndexPath()).c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    const uint8_t slot[8] = {state,
                             0,
                             0,
                             0,
                             static_cast<uint8_t>(recNo),
                             static_cast<uint8_t>(recNo >> 8),
                             static_cast<uint8_t>(recNo >> 16),
                             0};
    (void)!pwrite(fd, slot, sizeof slot, 0);
    ::close(fd);
}

void OpenIndex(benchmark::State& state, uint8_t leftState) {
    TTable t(TablePath());
    for (auto _ : state) {
        state.PauseTiming();
        if (leftState != 0) LeaveSlot(leftState, 123456);
        state.ResumeTiming();
        TCdxIndexList indexes(*t.source, *t.compiler);
        indexes.Open(IndexPath(), true, true);
        benchmark::DoNotOptimize(indexes.FileCount());
    }
}

void BM_OpenIndex_Clean(benchmark::State& state) {
    OpenIndex(state, 0);
}
void BM_OpenIndex_AfterCrashIdle(benchmark::State& state) {
    OpenIndex(state, 1);
}
void BM_OpenIndex_AfterCrashMidWrite(benchmark::State& state) {
    OpenIndex(state, 2);
}
void BM_OpenIndex_OutOfStepMark(benchmark::State& state) {
    OpenIndex(state, 3);
}

// An update of ORDER with the three tags open, for scale.
void BM_UpdateWithTags(benchmark::State& state) {
    TTable t(TablePath());
    TCdxIndexList indexes(*t.source, *t.compiler);
    indexes.Open(IndexPath(), true, true);
    t.file.AddObserver(&indexes);
    const int order = t.file.FindField("ORDER");
    int recNo = 1;
    for (auto _ : state) {
        recNo = (recNo + 7919) % 200000 + 1;
        t.file.Go(recNo);
        t.file.Current().PutNumber(order, t.file.Current().GetNumber(order) + 1);
        t.file.Update(recNo);
    }
    t.file.RemoveObserver(&indexes);
}

// What the mark adds to each record write: noting the write and its end.
void BM_MarkPerWrite(benchmark::State& state) {
    TCdxCleanClose mark(IndexPath(), true);
    uint32_t recNo = 1;
    for (auto _ : state) {
        mark.Writing(++recNo);
        mark.Written();
    }
}

}  // namespace

BENCHMARK(BM_OpenIndex_Clean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenIndex_AfterCrashIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenIndex_AfterCrashMidWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenIndex_OutOfStepMark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateWithTags)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkPerWrite)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
