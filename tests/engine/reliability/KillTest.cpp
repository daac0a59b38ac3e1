// A program killed at any moment: a child process writes to the table (appends,
// updates, deletions and recalls, memos growing and shrinking, tag rebuilds)
// and tells the parent through a pipe what it is about to write and, once a
// call has returned, what it wrote. The parent kills it at a random moment
// and then opens the files as the program would at its next start:
// - the table opens and every write reported done reads back exactly;
// - the one write under way reads as before, as intended or (a record
//   split across pages) byte by byte one of the two; no other record differs;
// - every memo reachable from a record reads back, except the one under way;
// - the tags pass the checker, or the index open says "Index file %s is
//   corrupted" and a reindex makes them pass; damage the checker sees is
//   never let through by the open.
//
// MIRVAK_KILL_ROUNDS sets the number of rounds (default 300, 80 under the
// sanitizers); MIRVAK_KILL_SEED the first seed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <random>

#include "tests/engine/index/CdxTestSupport.h"
#include "tests/engine/reliability/ReliabilityTable.h"
#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxFile.h"
#include "engine/base/Exception.h"
#include "engine/table/RecordObserver.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultRounds = 80;
#else
constexpr int kDefaultRounds = 300;
#endif

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// ---- messages child -> parent ----------------------------------------------
// kind, record number, then two length-prefixed byte strings.
enum TKind : char {
    kReady = 'R',
    kMemo = 'M',     // about to write a memo for the record (0: a new record)
    kWriting = 'W',  // about to write these record bytes at recNo
    kDone = 'D',     // the call returned: record bytes and memo text
    kError = 'E',    // an engine error in the child: text
};

void Put32(std::string& out, uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}

void Send(int fd, char kind, int recNo, std::string_view a = {}, std::string_view b = {}) {
    std::string msg(1, kind);
    Put32(msg, static_cast<uint32_t>(recNo));
    Put32(msg, static_cast<uint32_t>(a.size()));
    msg.append(a);
    Put32(msg, static_cast<uint32_t>(b.size()));
    msg.append(b);
    for (size_t done = 0; done < msg.size();) {
        const ssize_t n = write(fd, msg.data() + done, msg.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(4);
        done += static_cast<size_t>(n);
    }
}

struct TMessage {
    char kind;
    int recNo;
    std::string a;
    std::string b;
};

// Splits complete messages off the front of buffer.
bool TakeMessage(std::string& buffer, TMessage& msg) {
    const auto get32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, buffer.data() + at, 4);
        return v;
    };
    if (buffer.size() < 9) return false;
    const size_t aLen = get32(5);
    if (buffer.size() < 13 + aLen) return false;
    const size_t bLen = get32(9 + aLen);
    if (buffer.size() < 13 + aLen + bLen) return false;
    msg.kind = buffer[0];
    msg.recNo = static_cast<int>(get32(1));
    msg.a = buffer.substr(9, aLen);
    msg.b = buffer.substr(13 + aLen, bLen);
    buffer.erase(0, 13 + aLen + bLen);
    return true;
}

// ---- the child ---------------------------------------------------------------

// Tells the parent the record bytes just before they go to the table file.
class TWriteReporter : public TRecordObserver {
public:
    TWriteReporter(TDbfRecordFile& file, int fd) : file_(file), fd_(fd) {}
    void RecordWriting(int recNo) override {
        Send(fd_, kWriting, recNo, std::string_view(file_.Record(), file_.RecordLength()));
    }
    void RecordAppended(int, std::string_view) override {}
    void RecordUpdated(int, std::string_view, std::string_view) override {}

private:
    TDbfRecordFile& file_;
    int fd_;
};

std::string MemoText(std::mt19937& random) {
    // Lengths around block and page boundaries, growing and shrinking.
    static const int kLengths[] = {0, 1, 55, 56, 57, 120, 300, 1000, 4090, 4100, 9000};
    const int length = kLengths[random() % std::size(kLengths)];
    std::string text(static_cast<size_t>(length), ' ');
    const char c = static_cast<char>('A' + random() % 26);
    for (int i = 0; i < length; ++i) text[static_cast<size_t>(i)] = static_cast<char>(c + i % 7);
    return text;
}

[[noreturn]] void RunChild(const std::string& table, uint32_t seed, int fd) {
    try {
        std::mt19937 random(seed);
        TReliabilityTable t(table, true);
        TDbfRecordFile& file = t.File();
        TWriteReporter reporter(file, fd);
        // The reporter goes first: it must speak before the write.
        file.RemoveObserver(&t.Indexes());
        file.AddObserver(&reporter);
        file.AddObserver(&t.Indexes());
        const int id = t.Field("ID");
        const int name = t.Field("NAME");
        const int qty = t.Field("QTY");
        const int note = t.Field("NOTE");
        Send(fd, kReady, 0);
        for (int step = 0; step < 100000; ++step) {
            const int choice = static_cast<int>(random() % 100);
            const int count = file.RecordCount();
            const int recNo = count > 0 ? static_cast<int>(random() % count) + 1 : 0;
            if (choice < 2) {
                t.RebuildTag(kReliabilityTags[random() % std::size(kReliabilityTags)].name);
                continue;
            }
            if (choice < 3) {
                t.Indexes().Reindex();
                continue;
            }
            if (choice < 25 || count == 0) {
                file.BlankRecord();
                file.Current().PutRaw(id, std::to_string(random() % 100000));
                file.Current().PutRaw(name, "New " + std::to_string(random() % 50));
                file.Current().PutNumber(qty, static_cast<double>(random() % 4));
                if (random() % 2) {
                    const std::string memo = MemoText(random);
                    Send(fd, kMemo, 0);
                    file.Current().PutMemo(note, memo);
                }
                const int added = file.Append();
                Send(fd, kDone, added, std::string_view(file.Record(), file.RecordLength()),
                     file.Current().GetMemo(note));
                continue;
            }
            file.Go(recNo);
            if (choice < 35) {
                if (file.Deleted()) {
                    file.Recall();
                } else {
                    file.MarkDeleted();
                }
            } else if (choice < 60) {
                Send(fd, kMemo, recNo);
                file.Current().PutMemo(note, MemoText(random));
                file.Update(recNo);
            } else {
                if (random() % 2) {
                    file.Current().PutRaw(name, "Upd " + std::to_string(random() % 50));
                }
                file.Current().PutNumber(qty, static_cast<double>(random() % 4));
                if (random() % 4 == 0) {
                    file.Current().PutRaw(id, std::to_string(random() % 100000));
                }
                file.Update(recNo);
            }
            Send(fd, kDone, recNo, std::string_view(file.Record(), file.RecordLength()),
                 file.Current().GetMemo(note));
        }
    } catch (const std::exception& e) {
        Send(fd, kError, 0, e.what());
    }
    _exit(0);
}

// ---- the parent's picture of the table -----------------------------------------

struct TExpected {
    std::string record;
    std::optional<std::string> memo;  // nullopt: unreadable after a crash
};

struct TInFlight {
    int recNo = -1;                       // -1 none, 0 a new record whose number is not known yet
    std::optional<std::string> intended;  // the record bytes, once known
};

class KillTest : public ::testing::Test {
protected:
    TScratchFolder folder_;
    std::string table_;
    std::map<int, TExpected> model_;
    TInFlight inFlight_;

    void Reset() {
        table_ = TReliabilityTable::Create(folder_.Path().string(), 30);
        model_.clear();
        TDbfRecordFile file;
        file.Open(table_, false, false);
        for (bool ok = file.First(); ok; ok = file.Next()) {
            model_[file.RecNo()] = {std::string(file.Record(), file.RecordLength()),
                                    file.Current().GetMemo(file.FindField("NOTE"))};
        }
    }

    void Apply(const TMessage& msg) {
        switch (msg.kind) {
            case kMemo:
                inFlight_ = {msg.recNo, std::nullopt};
                break;
            case kWriting:
                inFlight_ = {msg.recNo, msg.a};
                break;
            case kDone:
                model_[msg.recNo] = {msg.a, msg.b};
                inFlight_ = {};
                break;
            case kError:
                ADD_FAILURE() << "the child failed: " << msg.a;
                break;
            default:
                break;
        }
    }

    // Runs one child and kills it after up to maxMs; false when it never got
    // ready.
    bool RunAndKill(uint32_t seed, int killAfterUs) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(fds[0]);
            RunChild(table_, seed, fds[1]);
        }
        close(fds[1]);
        std::string buffer;
        bool ready = false;
        bool eof = false;
        const auto start = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> deadline;
        const auto pump = [&](int timeoutMs) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return;
            char chunk[65536];
            const ssize_t n = read(fds[0], chunk, sizeof chunk);
            if (n <= 0) {
                eof = true;
                return;
            }
            buffer.append(chunk, static_cast<size_t>(n));
            TMessage msg;
            while (TakeMessage(buffer, msg)) {
                if (msg.kind == kReady) {
                    ready = true;
                    deadline =
                        std::chrono::steady_clock::now() + std::chrono::microseconds(killAfterUs);
                }
                Apply(msg);
            }
        };
        while (!eof) {
            const auto now = std::chrono::steady_clock::now();
            if (deadline && now >= *deadline) break;
            if (now - start > std::chrono::seconds(20)) {
                ADD_FAILURE() << "the child hangs (seed " << seed << ")";
                break;
            }
            pump(deadline ? 0 : 50);
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // What it said before it died still counts.
        while (!eof) pump(0);
        close(fds[0]);
        return ready;
    }

    static bool ByteMix(const std::string& got, const std::string& a, const std::string& b) {
        if (got.size() != a.size() || got.size() != b.size()) return false;
        for (size_t i = 0; i < got.size(); ++i) {
            if (got[i] != a[i] && got[i] != b[i]) return false;
        }
        return true;
    }

    // The table after the kill, as described at the top. Brings the model
    // in line with the write under way.
    void VerifyTable(uint32_t seed) {
        TDbfRecordFile file;
        ASSERT_NO_THROW(file.Open(table_, false, true)) << "seed " << seed;
        const int note = file.FindField("NOTE");
        const int qty = file.FindField("QTY");
        const int known = static_cast<int>(model_.size());
        ASSERT_GE(file.RecordCount(), known) << "a reported append is lost, seed " << seed;
        ASSERT_LE(file.RecordCount(), known + 1) << "seed " << seed;
        for (int recNo = 1; recNo <= file.RecordCount(); ++recNo) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " record " + std::to_string(recNo));
            file.Go(recNo);
            const std::string got(file.Record(), file.RecordLength());
            const bool underWay =
                inFlight_.recNo == recNo || (recNo == known + 1 && inFlight_.recNo >= 0);
            // No record reads as garbage.
            EXPECT_TRUE(got[0] == ' ' || got[0] == '*');
            EXPECT_EQ(ErrorOf([&] { file.Current().GetNumber(qty); }), "");
            std::optional<std::string> memo;
            try {
                memo = file.Current().GetMemo(note);
            } catch (const EDbfError&) {
            }
            if (recNo == known + 1) {
                // A new record whose append had not returned.
                ASSERT_TRUE(inFlight_.intended.has_value());
                EXPECT_EQ(got, *inFlight_.intended);
                model_[recNo] = {got, memo};
                continue;
            }
            const TExpected& want = model_[recNo];
            if (!underWay) {
                EXPECT_EQ(got, want.record);
                if (want.memo) {
                    EXPECT_TRUE(memo.has_value() && *memo == *want.memo)
                        << "memo of " << want.memo->size() << " bytes lost";
                }
                continue;
            }
            if (inFlight_.intended) {
                EXPECT_TRUE(ByteMix(got, want.record, *inFlight_.intended));
            } else {
                EXPECT_EQ(got, want.record);
            }
            model_[recNo] = {got, memo};
        }
        inFlight_ = {};
    }

    int tagsLost_ = 0;
};

TEST_F(KillTest, EveryReportedWriteSurvivesAKillAtAnyMoment) {
    const int rounds = EnvInt("MIRVAK_KILL_ROUNDS", kDefaultRounds);
    const uint32_t firstSeed = static_cast<uint32_t>(EnvInt("MIRVAK_KILL_SEED", 1));
    std::mt19937 timing(firstSeed);
    int detected = 0;
    int undetected = 0;
    int notReady = 0;
    for (int round = 0; round < rounds && !HasFatalFailure(); ++round) {
        if (round % 50 == 0) Reset();
        const uint32_t seed = firstSeed + static_cast<uint32_t>(round);
        // Mostly a few milliseconds of work; now and then right at the start.
        const int killAfterUs =
            round % 10 == 0 ? static_cast<int>(timing() % 300) : static_cast<int>(timing() % 15000);
        if (!RunAndKill(seed, killAfterUs)) ++notReady;
        VerifyTable(seed);
        if (HasFatalFailure()) break;
        const TRecoveryOutcome outcome = RecoverAfterCrash(table_, "seed " + std::to_string(seed));
        detected += outcome.detected ? 1 : 0;
        tagsLost_ += outcome.tagsLost ? 1 : 0;
        if (!outcome.detected && !outcome.undetected.empty()) {
            ++undetected;
            ADD_FAILURE() << "seed " << seed
                          << ": the open let damage through: " << outcome.undetected.front();
        }
    }
    std::printf(
        "kill rounds %d: index repaired after %d, tags lost in a rebuild %d, damage let through "
        "%d, killed before ready %d\n",
        rounds, detected, tagsLost_, undetected, notReady);
}

}  // namespace
