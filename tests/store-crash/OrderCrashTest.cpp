// Never losing an order. A child process runs a fixed day of order work on a
// demo installation (a new order, two quantities posted, a copy and a move to
// another client, the archive, a drop, an order loaded back from the archive
// with one more quantity, the end of the program) and dies by SIGKILL just
// before its n-th change to any file, for n over the sequence. The next start
// must find every order either whole, openable and holding every quantity
// whose post had returned, or (for an order being made or dropped) not there
// at all; nothing is reported damaged and nothing half made is left in the
// orders folder; the counter never gives a number twice.
//
// CI runs every call that renames, removes or copies and a stride over the
// table writes (a few seconds); MIRVAK_ORDER_CRASH_ALL=1 runs every single
// call.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "store/OrderFiles.h"
#include "tests/store-crash/SystemCallStandIns.h"
#include "tests/store/OrderTestSupport.h"

namespace fs = std::filesystem;

namespace {

using TQuantities = std::map<int, int>;

// What the child had finished, kept in memory shared with the parent (so
// that noting it changes no file).
struct TProgress {
    int step = 0;
    int postedA = 0;
    int postedD = 0;
    char a[32] = {}, b[32] = {}, c[32] = {}, d[32] = {};
    int given = 0;
    char numbers[16][32] = {};

    void Note(char* slot, const std::string& number) {
        std::snprintf(slot, 32, "%s", number.c_str());
        std::snprintf(numbers[given++], 32, "%s", number.c_str());
    }
};

enum : int {
    kStarted = 1,
    kCreated,  // A made
    kPosted,   // both quantities in A
    kClosed,
    kCopied,    // B, a copy of A for client 2
    kMoved,     // A moved to client 2 as C
    kArchived,  // C archived
    kDropped,   // B dropped
    kLoaded,    // D loaded from the archive
    kPostedD,   // one more quantity in D
    kEnded,
};

const TQuantities kFull{{3, 2}, {7, 5}};

void RunDay(const fs::path& folder, TProgress& p) {
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    TDM dm(folder);
    p.step = kStarted;
    dm.NewOrder(false);
    p.Note(p.a, dm.CurrentOrder());
    p.step = kCreated;
    SetQuantity(dm, 3, 2);
    p.postedA = 1;
    SetQuantity(dm, 7, 5);
    p.postedA = 2;
    p.step = kPosted;
    dm.CloseCurrentOrder(false);
    p.step = kClosed;
    p.Note(p.b, dm.TransferOrder(p.a, 2, true, true));
    p.step = kCopied;
    dm.CloseCurrentOrder(false);
    p.Note(p.c, dm.TransferOrder(p.a, 2, true, false));
    p.step = kMoved;
    dm.CloseCurrentOrder(false);
    dm.OpenOrder(p.c, 1);
    dm.ArchivePreparedOrder();
    dm.CloseCurrentOrder(false);
    p.step = kArchived;
    dm.DropOrder(p.b);
    p.step = kDropped;
    dm.SetArchiveRange(0);
    dm.hdsArchivH.First();
    dm.LoadArchivedOrder();
    p.Note(p.d, dm.CurrentOrder());
    p.step = kLoaded;
    SetQuantity(dm, 9, 4);
    p.postedD = 1;
    p.step = kPostedD;
    dm.CloseCurrentOrder(false);
    dm.DataModuleDestroy();
    p.step = kEnded;
}

// A scratch folder in memory when the system has one (/dev/shm): the day
// writes its files to the disk at every commit, which a real disk makes slow.
class TScratch {
public:
    TScratch() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path();
        if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) base = "/dev/shm";
        path_ = base / ("mirvak-orders-" + std::to_string(getpid()) + "-" +
                        std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(path_);
    }
    ~TScratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

class OrderCrashTest : public ::testing::Test {
protected:
    TScratch scratch_;
    fs::path pristine_ = scratch_ / "pristine";
    fs::path folder_ = scratch_ / "data";
    TProgress* progress_ = nullptr;

    void SetUp() override {
        MakeInstallation(pristine_, DemoInstallation(30));
        void* shared = mmap(nullptr, sizeof(TProgress), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        progress_ = new (shared) TProgress();
    }
    void TearDown() override { munmap(progress_, sizeof(TProgress)); }

    void Restore() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        fs::copy(pristine_, folder_, fs::copy_options::recursive);
        *progress_ = TProgress();
    }

    // Runs the day in a child that may make `allowed` calls; true when it
    // died instead of finishing.
    bool RunUntil(long allowed) {
        const pid_t pid = fork();
        if (pid == 0) {
            SystemCalls::Arm(SystemCalls::TMode::Die, allowed);
            try {
                RunDay(folder_, *progress_);
            } catch (...) {
                _exit(3);
            }
            SystemCalls::Disarm();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the day failed after " << allowed << " calls";
            return false;
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    TQuantities Quantities(TDM& dm, const std::string& number) {
        dm.OpenOrder(number, 0);
        TQuantities result;
        for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next())
            if (dm.hdsOrder.FieldByName("ORDER").AsInteger() != 0)
                result[dm.hdsOrder.RecNo()] = dm.hdsOrder.FieldByName("ORDER").AsInteger();
        dm.CloseCurrentOrder(false);
        return result;
    }

    // The next start after a death, and what it must find.
    void CheckNextStart(const std::string& context) {
        SCOPED_TRACE(context);
        const TProgress p = *progress_;
        TScriptedPort port;
        TUserInterfaceScope scope(port);
        TDM dm(folder_);
        ASSERT_FALSE(dm.StartFailed()) << (port.Texts().empty() ? "" : port.Texts()[0]);
        ASSERT_NO_THROW(dm.CheckOrders());
        for (const std::string& text : port.Texts()) ADD_FAILURE() << "shown: " << text;

        // Whole sets only, nothing else.
        std::map<std::string, TQuantities> orders;
        for (const auto& entry : fs::directory_iterator(folder_ / "orders")) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            EXPECT_TRUE(entry.is_regular_file()) << name;
            EXPECT_TRUE(ext == ".dbf" || ext == ".cdx" || ext == ".ini" || ext == ".writers")
                << name;
            if (ext == ".dbf") {
                const std::string number = entry.path().stem().string();
                EXPECT_TRUE(dm.OrderExists(number)) << number;
                std::string error = ErrorOf([&] { orders[number] = Quantities(dm, number); });
                EXPECT_EQ(error, "(no error)") << number;
            }
        }
        for (const auto& [number, q] : orders) {
            for (const auto& [recNo, quantity] : q) {
                EXPECT_TRUE((recNo == 3 && quantity == 2) || (recNo == 7 && quantity == 5) ||
                            (recNo == 9 && quantity == 4))
                    << number << " row " << recNo << " holds " << quantity;
            }
        }
        auto has = [&](const char* number) { return *number && orders.count(number) > 0; };
        auto holdsAtLeast = [&](const std::string& number, const TQuantities& q) {
            const TQuantities& held = orders.at(number);
            for (const auto& [recNo, quantity] : q)
                if (!held.count(recNo) || held.at(recNo) != quantity) return false;
            return true;
        };
        std::set<std::string> expected;
        // A until it is moved: every quantity whose post returned.
        if (p.postedA > 0 && p.step < kCopied) {
            TQuantities q{{3, 2}};
            if (p.postedA == 2) q = kFull;
            ASSERT_TRUE(has(p.a)) << "order " << p.a << " lost";
            EXPECT_TRUE(holdsAtLeast(p.a, q)) << p.a;
            expected.insert(p.a);
        }
        if (p.step >= kCopied && p.step < kArchived) {
            ASSERT_TRUE(has(p.b)) << "copy " << p.b << " lost";
            EXPECT_EQ(orders[p.b], kFull);
            expected.insert(p.b);
        }
        if (p.step == kCopied) {
            // The move in flight: A under its old number or under the new
            // one, never both and never neither.
            if (has(p.a)) {
                EXPECT_EQ(orders[p.a], kFull);
                expected.insert(p.a);
            } else {
                int found = 0;
                for (const auto& [number, q] : orders)
                    if (!expected.count(number) && q == kFull) ++found, expected.insert(number);
                EXPECT_EQ(found, 1) << "order " << p.a << " lost in its move";
            }
        }
        if (p.step >= kMoved) {
            EXPECT_FALSE(has(p.a));
            ASSERT_TRUE(has(p.c)) << "moved order " << p.c << " lost";
            EXPECT_EQ(orders[p.c], kFull);
            expected.insert(p.c);
        }
        if (p.step == kArchived && has(p.b)) {
            EXPECT_EQ(orders[p.b], kFull);  // the drop in flight
            expected.insert(p.b);
        }
        if (p.step >= kLoaded) {
            ASSERT_TRUE(has(p.d)) << "loaded order " << p.d << " lost";
            EXPECT_TRUE(holdsAtLeast(p.d, kFull));
            if (p.postedD) {
                EXPECT_EQ(orders[p.d][9], 4);
            }
            expected.insert(p.d);
        }
        // Besides these, only the order being made at the moment of death.
        int extra = 0;
        for (const auto& [number, q] : orders)
            if (!expected.count(number)) ++extra;
        EXPECT_LE(extra, 1);

        // The counter goes on past every number given out.
        std::set<std::string> given;
        for (int i = 0; i < p.given; ++i) given.insert(p.numbers[i]);
        for (int client : {1, 2}) {
            const std::string next = dm.NextOrderNumber(client);
            EXPECT_FALSE(given.count(next)) << next << " given twice";
        }
    }
};

TEST_F(OrderCrashTest, EveryCallOfTheDayLeavesEveryOrderWholeOrAbsent) {
    // A dry run counts the calls and names them.
    Restore();
    std::vector<std::string> names;
    SystemCalls::Record(&names);
    SystemCalls::Arm(SystemCalls::TMode::Die, 1L << 40);
    {
        TProgress p;
        RunDay(folder_, p);
        ASSERT_EQ(p.step, kEnded);
    }
    SystemCalls::Disarm();
    SystemCalls::Record(nullptr);
    const long total = static_cast<long>(names.size());
    ASSERT_GT(total, 50);

    const bool all = std::getenv("MIRVAK_ORDER_CRASH_ALL") != nullptr;
#if defined(__SANITIZE_ADDRESS__)
    const long stride = 40;
#else
    const long stride = 15;
#endif
    int runs = 0;
    for (long calls = 0; calls < total && !HasFatalFailure(); ++calls) {
        const std::string& name = names[static_cast<size_t>(calls)];
        const bool fileLevel = name != "pwrite" && name != "write" && name != "ftruncate";
        if (!all && !fileLevel && calls % stride != 0) continue;
        Restore();
        ++runs;
        ASSERT_TRUE(RunUntil(calls)) << "the child outlived call " << calls;
        CheckNextStart("death before call " + std::to_string(calls + 1) + " (" + name + ") of " +
                       std::to_string(total) + " at step " + std::to_string(progress_->step));
    }
    std::printf("calls %ld, deaths %d\n", total, runs);
}

// A full disk while an order is made, copied or moved: the system's (or the
// table engine's) message, and the orders that were there stay as they
// were, with nothing left behind.
TEST_F(OrderCrashTest, FullDiskDuringNewOrderAndTransferChangesNothing) {
    Restore();
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    TDM dm(folder_);
    dm.NewOrder(false);
    const std::string kept = dm.CurrentOrder();
    SetQuantity(dm, 3, 2);
    dm.CloseCurrentOrder(false);
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder_ / "orders"))
            if (entry.path().extension() != ".writers")
                files[entry.path().filename().string()] = ReadFileBytes(entry.path());
        return files;
    };
    const auto before = snapshot();
    struct TCase {
        const char* name;
        std::function<void()> action;
    };
    // The move comes last: once it goes through, the order has moved.
    const TCase cases[] = {
        {"new order", [&] { dm.NewOrder(false); }},
        {"copy", [&] { dm.TransferOrder(kept, 2, true, true); }},
        {"move", [&] { dm.TransferOrder(kept, 2, true, false); }},
    };
    int copyFailures = 0;
    for (const TCase& c : cases) {
        int failures = 0;
        for (long allowed = 0;; ++allowed) {
            SCOPED_TRACE(std::string(c.name) + ", disk full after " + std::to_string(allowed) +
                         " calls");
            SystemCalls::Arm(SystemCalls::TMode::DiskFull, allowed);
            const std::string error = ErrorOf(c.action);
            const bool reached = SystemCalls::FaultReached();
            SystemCalls::Disarm();
            auto undo = [&] {
                dm.CloseCurrentOrder(false);
                for (const auto& [name, bytes] : snapshot())
                    if (!before.count(name)) fs::remove(folder_ / "orders" / name);
            };
            if (!reached) {
                // The whole operation fitted: undo it and stop.
                EXPECT_EQ(error, "(no error)");
                if (std::string(c.name) != "move") undo();
                break;
            }
            if (error == "(no error)") {
                // Only the index's side file of writers may go without: the
                // order is then whole, and only a crash check is lost.
                EXPECT_TRUE(SystemCalls::FaultTarget().ends_with(".writers"))
                    << SystemCalls::FaultTarget();
                undo();
                continue;
            }
            ++failures;
            // A copy of a table cut short by the full disk raises the
            // system's text with the file.
            const std::string target = SystemCalls::FaultTarget();
            const std::string call = SystemCalls::FaultCall();
            if (target.ends_with(".dbf") && (call == "sendfile" || call == "copy_file_range")) {
                ++copyFailures;
                EXPECT_EQ(error, "Нет места на устройстве: " + target);
            }
            EXPECT_TRUE(dm.CurrentOrder().empty());
            EXPECT_EQ(snapshot(), before);
        }
        EXPECT_GE(failures, std::string(c.name) == "move" ? 2 : 3) << c.name;
    }
    EXPECT_GE(copyFailures, 2) << "the copies of the tables were never cut short";
}

// Two programs numbering orders of one client at once never get the same
// number.
TEST_F(OrderCrashTest, TwoProgramsNeverShareANumber) {
    Restore();
    constexpr int kEach = 40;
    int pipes[2][2];
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(pipe(pipes[i]), 0);
        children[i] = fork();
        if (children[i] == 0) {
            close(pipes[i][0]);
            int code = 0;
            try {
                TScriptedPort port;
                TUserInterfaceScope scope(port);
                TDM dm(folder_);
                std::string all;
                for (int k = 0; k < kEach; ++k) all += dm.NextOrderNumber(1) + "\n";
                if (::write(pipes[i][1], all.data(), all.size()) !=
                    static_cast<ssize_t>(all.size()))
                    code = 4;
            } catch (...) {
                code = 3;
            }
            close(pipes[i][1]);
            _exit(code);
        }
        close(pipes[i][1]);
    }
    std::set<std::string> numbers;
    for (int i = 0; i < 2; ++i) {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(pipes[i][0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        close(pipes[i][0]);
        int status = 0;
        waitpid(children[i], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            EXPECT_TRUE(numbers.insert(text.substr(at, end - at)).second)
                << text.substr(at, end - at) << " given twice";
    }
    EXPECT_EQ(numbers.size(), 2u * kEach);
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    TDM dm(folder_);
    EXPECT_EQ(dm.NextOrderNumber(1), "0001-" + std::string(kEach * 2 + 1 < 100 ? "00" : "0") +
                                         std::to_string(kEach * 2 + 1));
}

}  // namespace
