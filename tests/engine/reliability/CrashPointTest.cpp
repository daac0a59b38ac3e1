// Every crash point of a fixed run of table writes. A child process runs the
// same sequence of appends, memo writes, a tag rebuild, shrinking updates and
// a reindex, and dies just before its n-th write to any file (a pwrite or a
// truncation), for every n in turn, and once more halfway through each write
// that spans more than one block. After each death the files must open as
// the program's next start opens them: the table reads with a record count the
// sequence passed through, the records it never touched and their memos read
// as before, and the index either passes the checker or is found damaged at
// open and made whole by the repair. The kill test stops its
// writer at random moments; this one walks every boundary between two writes,
// so a fault in the order of the writes shows on every run.
//
// The test binary counts the writes by standing in for pwrite and ftruncate;
// the count is off unless a test arms it.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/index/CdxTestSupport.h"
#include "tests/engine/reliability/ReliabilityTable.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxTag.h"

namespace {

// Writes still allowed before the process dies; below zero nothing counts.
std::atomic<long> gWritesLeft{-1};
// The last write is cut short: its first half (whole 512-byte blocks) is
// written before the process dies, as when a kill lands inside a long write.
bool gTorn = false;
// When set, the size of every counted write.
std::vector<size_t>* gSizes = nullptr;

// False when the process is to die at this write; then `keep` bytes of it
// are still to be written first.
bool Survives(size_t count, size_t& keep) {
    if (gWritesLeft.load(std::memory_order_relaxed) < 0) return true;
    if (gSizes) gSizes->push_back(count);
    if (gWritesLeft.fetch_sub(1, std::memory_order_relaxed) != 0) return true;
    keep = gTorn ? count / 1024 * 512 : 0;
    return false;
}

[[noreturn]] void Die() {
    raise(SIGKILL);
    _exit(9);
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    using TPwrite = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto next = reinterpret_cast<TPwrite>(dlsym(RTLD_NEXT, "pwrite"));
    size_t keep = 0;
    if (!Survives(count, keep)) {
        if (keep > 0) next(fd, buffer, keep, offset);
        Die();
    }
    return next(fd, buffer, count, offset);
}

extern "C" int ftruncate(int fd, off_t length) noexcept {
    using TFtruncate = int (*)(int, off_t);
    static const auto next = reinterpret_cast<TFtruncate>(dlsym(RTLD_NEXT, "ftruncate"));
    size_t keep = 0;
    if (!Survives(0, keep)) Die();
    return next(fd, length);
}

namespace {

namespace fs = std::filesystem;

constexpr int kBaseRows = 30;
constexpr int kAppends = 40;

// Root offsets of the tags by name.
std::map<std::string, uint32_t> Roots(TReliabilityTable& t) {
    std::map<std::string, uint32_t> roots;
    for (int i = 0; i < t.Cdx().TagCount(); ++i)
        roots[t.Cdx().Tag(i).Name()] = t.Cdx().Tag(i).Root();
    return roots;
}

struct TSequenceShape {
    std::map<std::string, uint32_t> before, grown, shrunk;
};

// The writes under test, on a table made by TReliabilityTable::Create with
// kBaseRows rows.
TSequenceShape RunSequence(const std::string& table) {
    TSequenceShape shape;
    TReliabilityTable t(table, true);
    TDbfRecordFile& file = t.File();
    const int id = t.Field("ID");
    const int name = t.Field("NAME");
    const int qty = t.Field("QTY");
    const int note = t.Field("NOTE");
    shape.before = Roots(t);
    // Distinct names and numbers that share little: the leaves of tags ID
    // and NAME split until their trees have grown by a level.
    for (int i = 0; i < kAppends; ++i) {
        file.BlankRecord();
        file.Current().PutRaw(id, std::to_string(10000019 - 7919 * i * i));
        file.Current().PutRaw(name, std::string(1, static_cast<char>('A' + (i * 7) % 26)) +
                                        std::to_string(i * 7919 % 10007) + " long name " +
                                        std::to_string(i));
        file.Current().PutNumber(qty, 1 + i % 3);
        if (i % 5 == 0) file.Current().PutMemo(note, std::string(100 + 300 * i, 'm'));
        file.Append();
    }
    shape.grown = Roots(t);
    t.RebuildTag("NAME");
    // Keys shrink and leave the FOR tag: the trees lose their level again.
    for (int recNo = file.RecordCount(); recNo > kBaseRows; --recNo) {
        file.Go(recNo);
        file.Current().PutRaw(name, "");
        file.Current().PutRaw(id, "");
        file.Current().PutNumber(qty, 0);
        if (recNo % 4 == 0) file.Current().PutMemo(note, "short");
        file.Update(recNo);
    }
    shape.shrunk = Roots(t);
    t.Indexes().Reindex();
    return shape;
}

class CrashPointTest : public ::testing::Test {
protected:
    TScratchFolder folder_;

    // The starting files, kept aside and copied back before each run.
    fs::path pristine_;
    std::string table_;

    // The records the sequence never touches, with their memos.
    std::vector<std::pair<std::string, std::string>> untouched_;

    void SetUp() override {
        pristine_ = folder_.Path() / "pristine";
        fs::create_directories(pristine_);
        const std::string table = TReliabilityTable::Create(pristine_.string(), kBaseRows);
        table_ = (folder_.Path() / "ORDERS.DBF").string();
        TDbfRecordFile file;
        file.Open(table, false, false);
        for (bool ok = file.First(); ok; ok = file.Next()) {
            untouched_.emplace_back(std::string(file.Record(), file.RecordLength()),
                                    file.Current().GetMemo(file.FindField("NOTE")));
        }
    }

    void Restore() {
        for (const auto& entry : fs::directory_iterator(folder_.Path())) {
            if (entry.is_regular_file()) fs::remove(entry.path());
        }
        for (const auto& entry : fs::directory_iterator(pristine_)) {
            fs::copy_file(entry.path(), folder_.Path() / entry.path().filename());
        }
    }

    // Runs the sequence in a child allowed `writes` writes (and, torn, half
    // of the next); true when the child died at that point instead of
    // finishing.
    bool RunUntil(long writes, bool torn) {
        const pid_t pid = fork();
        if (pid == 0) {
            gWritesLeft = writes;
            gTorn = torn;
            try {
                RunSequence(table_);
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0)
                << "the sequence failed after " << writes << " writes";
            return false;
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

TEST_F(CrashPointTest, EveryWriteBoundaryOfTheSequenceIsRecoverable) {
    // A dry run counts the writes and shows the trees change their height.
    Restore();
    std::vector<size_t> sizes;
    gSizes = &sizes;
    gWritesLeft = 1L << 40;
    const TSequenceShape shape = RunSequence(table_);
    gWritesLeft = -1;
    gSizes = nullptr;
    const long total = static_cast<long>(sizes.size());
    ASSERT_GT(total, 200);
    for (const char* tag : {"ID", "NAME"}) {
        EXPECT_NE(shape.before.at(tag), shape.grown.at(tag)) << tag << " never grew a level";
        EXPECT_NE(shape.grown.at(tag), shape.shrunk.at(tag)) << tag << " never lost its level";
    }

#if defined(__SANITIZE_ADDRESS__)
    const long stride = 3;
#else
    const long stride = 1;
#endif
    int runs = 0;
    int detected = 0;
    int undetected = 0;
    for (long writes = 0; writes < total && !HasFatalFailure(); writes += stride) {
        // Before the write, and inside it when it spans more than a block.
        for (const bool torn : {false, true}) {
            if (torn && sizes[static_cast<size_t>(writes)] < 1024) continue;
            Restore();
            ++runs;
            ASSERT_TRUE(RunUntil(writes, torn)) << "the child outlived write " << writes;
            const std::string context = std::string(torn ? "crash inside" : "crash before") +
                                        " write " + std::to_string(writes + 1) + " of " +
                                        std::to_string(total);
            {
                SCOPED_TRACE(context);
                TDbfRecordFile file;
                ASSERT_NO_THROW(file.Open(table_, false, true));
                EXPECT_GE(file.RecordCount(), kBaseRows);
                EXPECT_LE(file.RecordCount(), kBaseRows + kAppends);
                for (int recNo = 1; recNo <= kBaseRows && file.RecordCount() >= kBaseRows;
                     ++recNo) {
                    file.Go(recNo);
                    const auto& [record, memo] = untouched_[static_cast<size_t>(recNo - 1)];
                    EXPECT_EQ(std::string(file.Record(), file.RecordLength()), record);
                    EXPECT_EQ(ErrorOf([&] {
                                  EXPECT_EQ(file.Current().GetMemo(file.FindField("NOTE")), memo);
                              }),
                              "");
                }
            }
            const TRecoveryOutcome outcome = RecoverAfterCrash(table_, context);
            // A reindex cut short is finished by the next open.
            EXPECT_FALSE(outcome.tagsLost) << context;
            detected += outcome.detected ? 1 : 0;
            if (!outcome.detected && !outcome.undetected.empty()) {
                ++undetected;
                ADD_FAILURE() << context
                              << ": the open let damage through: " << outcome.undetected.front();
            }
        }
    }
    std::printf("writes %ld, crashes %d: index repaired after %d, damage let through %d\n", total,
                runs, detected, undetected);
}

}  // namespace
