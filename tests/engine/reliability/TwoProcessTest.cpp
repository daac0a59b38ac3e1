// Two programs on one shared table with its index: two child processes
// append to it and update the same records at once, with record locks
// around the updates, the header lock inside each append and the index
// file's lock around each key update. Afterwards no update is lost, no two
// appends got the same record, every tag passes the checker, and each
// process saw the other's records after a refresh (count and change stamp).
// Also the refusals while another process has the table open: an exclusive
// open, and a pack on a shared open.
//
// MIRVAK_TWO_PROCESS_MS sets how long the two write (default 2000).

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/engine/index/CdxTestSupport.h"
#include "tests/engine/reliability/ReliabilityTable.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxTag.h"
#include "engine/base/Exception.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCounters = 8;  // records 1..8 are updated by both
constexpr int kInitialRows = 40;

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

void WriteText(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Reads until end of file or the deadline; false on the deadline.
bool ReadAll(int fd, std::string& out, Clock::time_point deadline) {
    char chunk[4096];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        out.append(chunk, static_cast<size_t>(n));
    }
}

// The writer in each child. Its report, one item per line:
//   A <recNo> <id>       an append and the number it got
//   U <recNo> <times>    updates of a shared record
//   S <count> <stamp>    1 when a refresh showed records and a change stamp
//                        of the other process, else 0
//   E <message>          an engine error
[[noreturn]] void Writer(const std::string& table, char who, int milliseconds, int startFd,
                         int reportFd) {
    std::ostringstream report;
    try {
        TReliabilityTable t(table, true);
        TDbfRecordFile& file = t.File();
        const int id = t.Field("ID");
        const int qty = t.Field("QTY");
        char go;
        if (read(startFd, &go, 1) != 1) _exit(2);
        std::mt19937 random(static_cast<uint32_t>(who));
        std::map<int, int> updates;
        int appended = 0;
        bool sawCount = false;
        bool sawStamp = false;
        uint32_t ownStamp = 0;
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (int n = 1; Clock::now() < end; ++n) {
            if (random() % 2) {
                file.BlankRecord();
                const std::string key = std::string(1, who) + std::to_string(n);
                file.Current().PutRaw(id, key);
                file.Current().PutRaw(t.Field("NAME"), "Name " + std::to_string(random() % 30));
                file.Current().PutNumber(qty, static_cast<double>(random() % 3));
                report << "A " << file.Append() << ' ' << key << '\n';
                ownStamp = file.Header().changeStamp;
                ++appended;
            } else {
                const int recNo = static_cast<int>(random() % kCounters) + 1;
                const auto giveUp = Clock::now() + std::chrono::seconds(10);
                while (!file.LockRecord(recNo)) {
                    if (Clock::now() > giveUp) throw EDbfError("Record is locked by another user");
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                file.Go(recNo);  // as it is under the lock
                file.Current().PutNumber(qty, file.Current().GetNumber(qty) + 1);
                file.Update(recNo);
                ownStamp = file.Header().changeStamp;
                file.UnlockRecord();
                ++updates[recNo];
            }
            // What a dataset's refresh looks at: the count and the change
            // stamp in the header, as the other process left them.
            file.RefreshHeader();
            if (file.ChangedByOthers() && file.Header().changeStamp != ownStamp) sawStamp = true;
            file.ClearChangedByOthers();
            if (file.RecordCount() > kInitialRows + appended) sawCount = true;
        }
        for (const auto& [recNo, times] : updates) report << "U " << recNo << ' ' << times << '\n';
        report << "S " << sawCount << ' ' << sawStamp << '\n';
    } catch (const std::exception& e) {
        report << "E " << e.what() << '\n';
    }
    WriteText(reportFd, report.str());

    _exit(0);
}

struct TChild {
    pid_t pid = -1;
    int startFd = -1;
    int reportFd = -1;
    std::string report;
};

TChild StartWriter(const std::string& table, char who, int milliseconds) {
    int start[2];
    int report[2];
    if (pipe(start) != 0 || pipe(report) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(start[1]);
        close(report[0]);
        Writer(table, who, milliseconds, start[0], report[1]);
    }
    close(start[0]);
    close(report[1]);
    return {pid, start[1], report[0], {}};
}

TEST(TwoProcessTest, AppendsAndUpdatesOfTwoProcessesAllArrive) {
    TScratchFolder folder;
    const std::string table = TReliabilityTable::Create(folder.Path().string(), kInitialRows);
    const int milliseconds = EnvInt("MIRVAK_TWO_PROCESS_MS", 2000);
    std::map<int, double> before;
    {
        TDbfRecordFile file;
        file.Open(table, true, false);
        for (int recNo = 1; recNo <= kCounters; ++recNo) {
            file.Go(recNo);
            before[recNo] = file.Current().GetNumber(file.FindField("QTY"));
        }
    }
    TChild children[] = {StartWriter(table, 'A', milliseconds),
                         StartWriter(table, 'B', milliseconds)};
    for (TChild& child : children) ASSERT_GT(child.pid, 0);
    for (TChild& child : children) WriteText(child.startFd, "g");
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(milliseconds) + std::chrono::seconds(60);
    for (TChild& child : children) {
        const bool done = ReadAll(child.reportFd, child.report, deadline);
        if (!done) kill(child.pid, SIGKILL);
        int status = 0;
        waitpid(child.pid, &status, 0);
        close(child.startFd);
        close(child.reportFd);
        ASSERT_TRUE(done) << "a writer hangs";
    }

    std::map<int, std::string> appends;  // record number -> ID
    std::map<int, int> updates;
    int appendCount = 0;
    for (TChild& child : children) {
        std::istringstream in(child.report);
        std::string kind;
        while (in >> kind) {
            if (kind == "A") {
                int recNo;
                std::string id;
                in >> recNo >> id;
                ++appendCount;
                EXPECT_TRUE(appends.emplace(recNo, id).second)
                    << "two appends got record " << recNo;
            } else if (kind == "U") {
                int recNo, times;
                in >> recNo >> times;
                updates[recNo] += times;
            } else if (kind == "S") {
                int count, stamp;
                in >> count >> stamp;
                EXPECT_EQ(count, 1) << "the other's records were never seen";
                EXPECT_EQ(stamp, 1) << "the other's change stamp was never seen";
            } else {
                std::string rest;
                std::getline(in, rest);
                ADD_FAILURE() << "a writer failed:" << rest;
            }
        }
    }
    EXPECT_GT(appendCount, 20);
    EXPECT_FALSE(updates.empty());

    TReliabilityTable t(table, false);
    TDbfRecordFile& file = t.File();
    EXPECT_EQ(file.RecordCount(), kInitialRows + appendCount);
    for (const auto& [recNo, id] : appends) {
        file.Go(recNo);
        EXPECT_EQ(std::string(file.Current().GetFormatted(t.Field("ID"))), id);
    }
    for (int recNo = 1; recNo <= kCounters; ++recNo) {
        file.Go(recNo);
        EXPECT_EQ(file.Current().GetNumber(t.Field("QTY")), before[recNo] + updates[recNo])
            << "updates of record " << recNo << " lost";
    }
    const std::vector<std::string> problems = t.Check();
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// While another process has the table open, an exclusive open is refused,
// and a pack of a shared open needs full access.
TEST(TwoProcessTest, ExclusiveUseIsRefusedWhileAnotherProcessHasTheTable) {
    TScratchFolder folder;
    const std::string table = TReliabilityTable::Create(folder.Path().string(), 10);
    int ready[2];
    int quit[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(quit), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        close(quit[1]);
        {
            TReliabilityTable t(table, true);
            WriteText(ready[1], "r");
            char c;
            (void)!read(quit[0], &c, 1);
        }
        _exit(0);
    }
    close(ready[1]);
    close(quit[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    TDbfRecordFile exclusive;
    EXPECT_EQ(ErrorOf([&] { exclusive.Open(table, false, true); }),
              "Access denied to file " + table);
    TCdxFile index(TReliabilityTable::IndexFile(table));
    EXPECT_EQ(ErrorOf([&] { index.Open(false, true, nullptr); }),
              "Access denied to file " + TReliabilityTable::IndexFile(table));
    {
        TReliabilityTable shared(table, true);
        shared.File().Go(2);
        shared.File().MarkDeleted();
        EXPECT_EQ(ErrorOf([&] { shared.File().Pack(); }),
                  "Pack requires full access to file " + table);
        EXPECT_EQ(shared.File().RecordCount(), 10);
    }

    WriteText(quit[1], "q");
    close(quit[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(ready[0]);
    // Alone again: the exclusive open works.
    EXPECT_EQ(ErrorOf([&] { exclusive.Open(table, false, true); }), "");
}

// A key update waits while another open holds the index file's lock (two
// opens in one process exclude each other as two processes do), instead of
// failing after its record reached the table.
TEST(TwoProcessTest, AKeyUpdateWaitsForTheIndexLockOfAnother) {
    TScratchFolder folder;
    const std::string table = TReliabilityTable::Create(folder.Path().string(), 10);
    TReliabilityTable t(table, true);
    TCdxFile other(TReliabilityTable::IndexFile(table));
    other.Open(true, true, nullptr);
    ASSERT_TRUE(other.BeginUpdate());
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        other.EndUpdate();
    });
    t.File().Go(3);
    t.File().Current().PutRaw(t.Field("NAME"), "Waited");
    EXPECT_EQ(ErrorOf([&] { t.File().Update(3); }), "");
    release.join();
    const std::vector<std::string> problems = t.Check();
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// A walk of the tag directory (as at open, when the tags are read) goes on
// to its end while another open changes the file under it; the change made
// the walk take in the other's changes, which once moved the walk's own
// cursor to the end, so that a program opening the index while another one
// wrote kept only its first tag.
TEST(TwoProcessTest, AWalkOfTheTagDirectoryIsNotCutShortByAnothersChange) {
    TScratchFolder folder;
    const std::string table = TReliabilityTable::Create(folder.Path().string(), 10);
    TCdxFile reader(TReliabilityTable::IndexFile(table));
    reader.Open(true, false, nullptr);
    TReliabilityTable writer(table, true);
    std::vector<std::string> names;
    TCdxTag& directory = reader.StructuralTag();
    for (bool ok = directory.First(); ok; ok = directory.Next()) {
        names.emplace_back(directory.Key().substr(0, directory.Key().find(' ')));
        writer.File().Go(static_cast<int>(names.size()));
        writer.File().Current().PutRaw(writer.Field("NAME"), "Moved " + names.back());
        writer.File().Update(static_cast<int>(names.size()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "NAME", "QTY"}));
}

}  // namespace
