// A changed key never costs an unsent order. A child process applies a
// supplier's change of the key that protects two unsent orders (a client's
// PASSWORD, or PRICE_PASS) and dies by SIGKILL just before its n-th change to
// any file, for every n until the change runs through. The next start must
// find both orders whole, opening with the key the client table holds
// (the old one or the new one, whichever the crash left), nothing reported
// and nothing left beside the orders.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/store-crash/SystemCallStandIns.h"
#include "tests/store/OrderTestSupport.h"

namespace fs = std::filesystem;

namespace {

using TQuantities = std::map<int, int>;
const TQuantities kFull{{3, 2}, {7, 5}};

struct TKeyChange {
    const char* name;
    int client;
    bool params;
    std::vector<std::string> lines;
    std::string oldKey, newKey;
};

class RekeyCrashTest : public ::testing::TestWithParam<TKeyChange> {
protected:
    TStoreFolder scratch_;
    fs::path pristine_ = scratch_ / "pristine";
    fs::path folder_ = scratch_ / "data";
    std::vector<std::string> numbers_;

    void SetUp() override {
        MakeInstallation(pristine_, DemoInstallation(20));
        TScriptedPort port;
        TUserInterfaceScope scope(port);
        TDM dm(pristine_);
        dm.SetCurrentClient(GetParam().client);
        for (int i = 0; i < 2; ++i) {
            dm.NewOrder(false);
            SetQuantity(dm, 3, 2);
            SetQuantity(dm, 7, 5);
            numbers_.push_back(dm.CurrentOrder());
            dm.CloseCurrentOrder(false);
        }
    }

    void Restore() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        fs::copy(pristine_, folder_, fs::copy_options::recursive);
    }

    // Applies the change in a child that may make `allowed` changes to files
    // once its tables are open; true when it died instead of finishing.
    bool RunUntil(long allowed) {
        const pid_t pid = fork();
        if (pid == 0) {
            TScriptedPort port;
            TUserInterfaceScope scope(port);
            TDM dm(folder_);
            SystemCalls::Arm(SystemCalls::TMode::Die, allowed);
            try {
                if (GetParam().params)
                    dm.ImportParams(GetParam().lines);
                else
                    dm.ImportClients(GetParam().lines);
            } catch (...) {
                _exit(3);
            }
            SystemCalls::Disarm();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the change failed after " << allowed << " calls";
            return false;
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The next start, and what it must find; returns the key it found.
    std::string CheckNextStart() {
        TScriptedPort port;
        TUserInterfaceScope scope(port);
        TDM dm(folder_);
        EXPECT_FALSE(dm.StartFailed());
        EXPECT_NO_THROW(dm.CheckOrders());
        for (const std::string& text : port.Texts()) ADD_FAILURE() << "shown: " << text;
        const std::string key = dm.GetPriceKey(GetParam().client);
        EXPECT_TRUE(key == GetParam().oldKey || key == GetParam().newKey) << key;
        for (const std::string& number : numbers_) {
            TQuantities held;
            const std::string error = ErrorOf([&] {
                dm.OpenOrder(number, 0);
                for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next())
                    if (dm.hdsOrder.FieldByName("ORDER").AsInteger() != 0)
                        held[dm.hdsOrder.RecNo()] = dm.hdsOrder.FieldByName("ORDER").AsInteger();
                dm.CloseCurrentOrder(false);
            });
            EXPECT_EQ(error, "(no error)") << number;
            EXPECT_EQ(held, kFull) << number;
        }
        for (const auto& entry : fs::directory_iterator(folder_ / "orders"))
            EXPECT_TRUE(entry.is_regular_file()) << entry.path().filename();
        return key;
    }
};

TEST_P(RekeyCrashTest, BothOrdersOpenAfterACrashAtEveryWrite) {
    long calls = 0;
    for (;; ++calls) {
        Restore();
        const bool died = RunUntil(calls);
        SCOPED_TRACE("died before call " + std::to_string(calls + 1));
        const std::string key = CheckNextStart();
        if (!died) {
            EXPECT_EQ(key, GetParam().newKey);
            break;
        }
        if (HasFatalFailure() || calls > 5000) break;
    }
    EXPECT_GT(calls, 4);
}

INSTANTIATE_TEST_SUITE_P(
    KeyChanges, RekeyCrashTest,
    ::testing::Values(
        TKeyChange{"ClientPassword", 3, false, {"ID=3", "PASSWORD=новый"}, "vasiliev", "новый"},
        TKeyChange{"PricePassword", 2, true, {"PRICE_PASS=общий"}, "", "общий"}),
    [](const ::testing::TestParamInfo<TKeyChange>& info) { return info.param.name; });

}  // namespace
