// Sending orders when things go wrong: a connection cut during an upload, a
// server error, a byte count short of the file (a full disk on the server),
// and the sending process killed at any moment. Afterwards every order is
// either still in the orders folder with its archive entries not delivered,
// or on the server whole with one entry delivered, and a later sending
// delivers what is left.
//
// MIRVAK_SEND_KILL_ROUNDS sets how many kills the kill test makes (a few by
// default).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "ExchangeTestSupport.h"
#include "SendingTestSupport.h"
#include "common/Exceptions.h"
#include "common/FixedFormat.h"
#include "engine/text/DbfNumber.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/OrderSending.h"
#include "exchange/SentOrderNote.h"
#include "store/OrderFiles.h"

using namespace sending_test;
namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An order as the test made it: its lines as a package must hold them.
struct TMadeOrder {
    std::string name;
    std::vector<std::string> rows;
};

class SendingFaults : public ::testing::Test {
protected:
    TStoreFixture f{DemoInstallation(50)};
    TRecordingSession session;

    fs::path Orders() const { return f / "orders"; }
    static fs::path ServerOrders() {
        return exchange_test::ServerRoot(exchange_test::TServerKind::Plain) / "users" / "demo" /
               "orders";
    }
    TExchangeProtocol Reference() {
        return TExchangeProtocol(exchange_test::ServerSettings(exchange_test::TServerKind::Plain),
                                 f.Port(), [] { return false; });
    }

    static std::string Row(TDataSet& t, int position, const char* price) {
        return std::string(TrimBlanks(t.FieldByName("ID").AsString())) + "|" +
               std::to_string(position) + "|" + std::to_string(t.FieldByName("ORDER").AsInteger()) +
               "|" + FixedFormat::FloatToFixed(t.FieldByName(price).AsFloat(), 2) + "|" +
               std::to_string(t.FieldByName("TYPE").AsInteger());
    }
    TMadeOrder Make(TDM& dm, const std::string& name, const std::map<int, int>& quantities) {
        MakeOrder(dm, quantities, name);
        TMadeOrder made{name, {}};
        dm.OpenOrder(name, 1);
        for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next())
            made.rows.push_back(Row(dm.hdsOrder, dm.hdsOrder.RecNo(), "PRICE_FOR"));
        dm.CloseCurrentOrder(false);
        return made;
    }
    // The package's table and settings on a server folder hold the order.
    static bool WholeOn(const fs::path& folder, const TMadeOrder& order) {
        const fs::path table = folder / (order.name + ".dbf");
        const fs::path settings = folder / (Lower(order.name) + ".ini");
        if (!fs::exists(table) || !fs::exists(settings)) return false;
        TIniFile ini(settings);
        if (ini.ReadString("Options", "OrderNumber") != order.name ||
            ini.ReadString("Options", "Positions") != std::to_string(order.rows.size()))
            return false;
        TDbfDataSet t;
        t.SetDatabaseName(folder.string());
        t.SetTableName(table.filename().string());
        t.SetReadOnly(true);
        t.Open();
        std::vector<std::string> rows;
        for (t.First(); !t.Eof(); t.Next())
            rows.push_back(Row(t, t.FieldByName("POSITION").AsInteger(), "PRICE"));
        return rows == order.rows;
    }
    // The archive entries of an order: how many, how many delivered.
    std::pair<int, int> Entries(const std::string& name) {
        int all = 0, delivered = 0;
        for (const THeader& h : Headers(f.Folder())) {
            if (TrimBlanks(h.number) != name) continue;
            ++all;
            delivered += h.closed ? 1 : 0;
        }
        return {all, delivered};
    }
    // Nothing lost, nothing falsely delivered. wholeOnServer tells whether the
    // server holds an order whole.
    void ExpectSound(const std::vector<TMadeOrder>& orders,
                     const std::function<bool(const TMadeOrder&)>& wholeOnServer) {
        for (const TMadeOrder& order : orders) {
            SCOPED_TRACE(order.name);
            EXPECT_FALSE(SentNotePending(Orders(), order.name));
            const auto [all, delivered] = Entries(order.name);
            if (fs::exists(Orders() / (order.name + ".dbf"))) {
                EXPECT_TRUE(OrderFilesPresent(f, order.name));
                EXPECT_EQ(delivered, 0);
            } else {
                EXPECT_EQ(delivered, 1);
                EXPECT_EQ(all, 1);
                EXPECT_TRUE(wholeOnServer(order));
            }
        }
    }
    // Sends what is left against the reference server: every order goes.
    void ExpectDeliveredInTheEnd(TDM& dm, const std::vector<TMadeOrder>& orders) {
        auto protocol = Reference();
        if (!OrderFiles::List(Orders()).empty()) {
            PrepareOrders(dm, session);
            SendOrders(dm, protocol, session);
        }
        for (const TMadeOrder& order : orders) {
            SCOPED_TRACE(order.name);
            EXPECT_FALSE(fs::exists(Orders() / (order.name + ".dbf")));
            EXPECT_EQ(Entries(order.name), (std::pair<int, int>{1, 1}));
            EXPECT_TRUE(WholeOn(ServerOrders(), order));
        }
    }
};

// Uploads the fault server accepted whole, by remote name.
std::set<std::string> AcceptedUploads(const exchange_test::TFaultServer& server) {
    std::set<std::string> names;
    for (const std::string& line : server.Requests()) {
        // Faulty uploads are named "f-...": none of them was accepted.
        const size_t at = line.find("&file=");
        if (line.find("sect=3") == std::string::npos || at == std::string::npos) continue;
        std::string name = line.substr(at + 6);
        name = name.substr(0, name.find_first_of("&\" "));
        if (name.rfind("f-", 0) != 0) names.insert(name);
    }
    return names;
}

}  // namespace

TEST_F(SendingFaults, FailedUploadKeepsTheOrder) {
    struct TCase {
        const char* fault;
        const char* message;
    };
    const TCase cases[] = {
        {"cut-dbf", ""},
        {"cut-ini", ""},
        {"500-dbf", "Не удалось отправить файл:"},
        {"500-ini", "Не удалось отправить файл:"},
        {"short-dbf", "Не удалось отправить файл:"},
        {"short-ini", "Не удалось отправить файл:"},
    };
    // Sound orders sent before a faulty one, over all cases.
    int sentBeforeAFault = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fault);
        TDM& dm = f.Create();
        session = {};
        // Sound orders beside the faulty one: which go first is the file
        // system's listing order.
        const std::vector<TMadeOrder> orders{
            Make(dm, UniqueName("ok"), {{3, 2}}),
            Make(dm, UniqueName(std::string("f-") + c.fault + "-"), {{3, 1}, {7, 5}}),
            Make(dm, UniqueName("ok"), {{7, 10}})};
        PrepareOrders(dm, session);
        exchange_test::TFaultServer server;
        TExchangeProtocol protocol(server.Settings(), f.Port(), [] { return false; });
        const std::string error = ErrorOf([&] { SendOrders(dm, protocol, session); });
        EXPECT_NE(error, "(no error)");
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;

        const std::set<std::string> accepted = AcceptedUploads(server);
        ExpectSound(orders, [&](const TMadeOrder& order) {
            return accepted.count(order.name + ".dbf") &&
                   accepted.count(Lower(order.name) + ".ini");
        });
        // Exactly the orders that went are reported; the faulty one stays.
        std::vector<std::string> gone;
        for (const TMadeOrder& order : orders)
            if (!fs::exists(Orders() / (order.name + ".dbf")))
                gone.push_back("Отправлен заказ " + order.name);
        std::sort(gone.begin(), gone.end());
        std::vector<std::string> reported = session.results;
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(reported, gone);
        sentBeforeAFault += static_cast<int>(gone.size());
        EXPECT_TRUE(OrderFilesPresent(f, orders[1].name));
        // The next attempt (another server here) sends what is left.
        auto reference = Reference();
        SendOrders(dm, reference, session);
        for (const TMadeOrder& order : orders) {
            EXPECT_FALSE(fs::exists(Orders() / (order.name + ".dbf")));
            EXPECT_EQ(Entries(order.name), (std::pair<int, int>{1, 1}));
        }
        EXPECT_TRUE(WholeOn(ServerOrders(), orders[1]));
        f.Destroy();
    }
    // Some case had an order sent before its fault (one in three is first).
    EXPECT_GT(sentBeforeAFault, 0);
}

TEST_F(SendingFaults, KilledSendingLosesNothing) {
    int rounds = 4;
    if (const char* text = std::getenv("MIRVAK_SEND_KILL_ROUNDS")) rounds = std::atoi(text);
    std::mt19937 random(std::random_device{}());
    using TClock = std::chrono::steady_clock;
    // How long preparing and sending take: measured by a round without a
    // kill, then shortened when a child finished before its kill and
    // lengthened a little after each kill, so that most kills land inside.
    double prepareSeconds = 0, sendSeconds = 0;
    // Where the kills landed: before the preparation, in it, in the sending.
    int killed = 0, killedStarting = 0, killedPreparing = 0, killedSending = 0;
    // How many of the three orders had left the orders folder at a kill.
    int goneAtKill[4] = {0, 0, 0, 0};

    for (int round = 0; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<TMadeOrder> orders;
        {
            TDM& dm = f.Create();
            orders.push_back(Make(dm, UniqueName("k"), {{3, 2}}));
            orders.push_back(Make(dm, UniqueName("K"), {{3, 1}, {7, 5}}));
            orders.push_back(Make(dm, UniqueName("k"), {{7, 10}}));
            f.Destroy();
        }
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            int code = 0;
            try {
                TDM dm(f.Folder());
                TRecordingSession childSession;
                auto protocol = Reference();
                (void)!write(pipeFds[1], "p", 1);
                PrepareOrders(dm, childSession);
                (void)!write(pipeFds[1], "s", 1);
                SendOrders(dm, protocol, childSession);
                (void)!write(pipeFds[1], "e", 1);
            } catch (...) {
                code = 1;
            }
            _exit(code);
        }
        close(pipeFds[1]);
        // The marks the child wrote so far.
        std::string marks;
        const auto next = [&] {
            char mark = 0;
            if (read(pipeFds[0], &mark, 1) != 1) return '\0';
            marks += mark;
            return mark;
        };
        if (round == 0) {
            // The measuring round.
            ASSERT_EQ(next(), 'p');
            const auto start = TClock::now();
            ASSERT_EQ(next(), 's');
            const auto sending = TClock::now();
            ASSERT_EQ(next(), 'e');
            prepareSeconds = std::chrono::duration<double>(sending - start).count();
            sendSeconds = std::chrono::duration<double>(TClock::now() - sending).count();
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            // Most kills aim at the sending, some at the preparation.
            const bool aimAtSending = random() % 4 != 0;
            double& span = aimAtSending ? sendSeconds : prepareSeconds;
            const char wanted = aimAtSending ? 's' : 'p';
            for (char got = next(); got != '\0' && got != wanted && got != 'e'; got = next()) {
            }
            std::uniform_real_distribution<double> delay(0, span);
            std::this_thread::sleep_for(std::chrono::duration<double>(delay(random)));
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            while (next() != '\0') {
            }
            if (WIFSIGNALED(status) && marks.find('e') == std::string::npos) {
                ++killed;
                killedStarting += marks.empty() ? 1 : 0;
                killedPreparing += marks == "p" ? 1 : 0;
                killedSending += marks == "ps" ? 1 : 0;
                span *= 1.05;
            } else {
                // Finished (perhaps killed on its way out).
                ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0);
                span *= 0.7;
            }
        }
        close(pipeFds[0]);

        TDM& dm = f.Create();
        // Before anything is finished nothing is lost: an order is in the
        // folder, or on the server whole.
        int gone = 0;
        for (const TMadeOrder& order : orders) {
            if (!fs::exists(Orders() / (order.name + ".dbf"))) {
                ++gone;
                EXPECT_TRUE(WholeOn(ServerOrders(), order)) << order.name;
            }
        }
        if (round > 0 && marks.find('e') == std::string::npos) ++goneAtKill[gone];
        // What the next session does first.
        FinishSentOrders(dm);
        ExpectSound(orders, [](const TMadeOrder& order) { return WholeOn(ServerOrders(), order); });
        ExpectDeliveredInTheEnd(dm, orders);
        f.Destroy();
        if (HasFailure()) break;
    }
    RecordProperty("killed", killed);
    RecordProperty("killedSending", killedSending);
    std::printf(
        "kill rounds: %d of %d killed: %d starting, %d preparing, %d sending; orders gone at the "
        "kill: 0: %d, 1: %d, 2: %d, 3: %d\n",
        killed, rounds, killedStarting, killedPreparing, killedSending, goneAtKill[0],
        goneAtKill[1], goneAtKill[2], goneAtKill[3]);
}

TEST_F(SendingFaults, FailedUserFileStaysInTheOutFolder) {
    TDM& dm = f.Create();
    const std::string sound = UniqueName("user") + ".txt";
    WriteFileBytes(f / "out" / sound, "sound");
    // The fault server answers an upload named "err500" with a server error.
    WriteFileBytes(f / "out" / "err500", "faulty");
    exchange_test::TFaultServer server;
    TExchangeProtocol protocol(server.Settings(), f.Port(), [] { return false; });
    const std::string error = ErrorOf([&] { SendUserFiles(dm, protocol, session); });
    EXPECT_EQ(error.rfind("Не удалось отправить файл:", 0), 0u) << error;
    EXPECT_TRUE(fs::exists(f / "out" / "err500"));
    // The sound file went only when it came first, and then it is listed.
    if (fs::exists(f / "out" / sound)) {
        EXPECT_TRUE(session.results.empty());
    } else {
        EXPECT_EQ(session.results,
                  (std::vector<std::string>{"Отправлены пользовательские файлы:", "    " + sound}));
    }
}
