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
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fault);
        TDM& dm = f.Create();
        session = {};
        // A sound order beside the faulty one: which goes first is the
        // file system's listing order.
        const std::vector<TMadeOrder> orders{
            Make(dm, UniqueName("ok"), {{3, 2}}),
            Make(dm, UniqueName(std::string("f-") + c.fault + "-"), {{3, 1}, {7, 5}})};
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
        // The faulty order is not reported as sent.
        for (const std::string& line : session.results)
            EXPECT_EQ(line.find(orders[1].name), std::string::npos) << line;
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
}

TEST_F(SendingFaults, KilledSendingLosesNothing) {
    int rounds = 4;
    if (const char* text = std::getenv("MIRVAK_SEND_KILL_ROUNDS")) rounds = std::atoi(text);
    std::mt19937 random(std::random_device{}());
    using TClock = std::chrono::steady_clock;
    // How long preparing and sending take, measured by a round without a kill.
    double prepareSeconds = 0, sendSeconds = 0;
    int killedWhileSending = 0, killed = 0;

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
        char mark = 0;
        const auto next = [&] { return read(pipeFds[0], &mark, 1) == 1 ? mark : '\0'; };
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
            const double span = aimAtSending ? sendSeconds : prepareSeconds;
            char wanted = aimAtSending ? 's' : 'p';
            char got = 0;
            while ((got = next()) != '\0' && got != wanted && got != 'e') {
            }
            std::uniform_real_distribution<double> delay(0, span * 1.1);
            std::this_thread::sleep_for(std::chrono::duration<double>(delay(random)));
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            if (WIFSIGNALED(status)) {
                ++killed;
                killedWhileSending += aimAtSending ? 1 : 0;
            }
        }
        close(pipeFds[0]);

        TDM& dm = f.Create();
        // Before anything is finished nothing is lost: an order is in the
        // folder, or on the server whole.
        for (const TMadeOrder& order : orders) {
            if (!fs::exists(Orders() / (order.name + ".dbf"))) {
                EXPECT_TRUE(WholeOn(ServerOrders(), order)) << order.name;
            }
        }
        // What the next session does first.
        FinishSentOrders(dm);
        ExpectSound(orders, [](const TMadeOrder& order) { return WholeOn(ServerOrders(), order); });
        ExpectDeliveredInTheEnd(dm, orders);
        f.Destroy();
        if (HasFailure()) break;
    }
    RecordProperty("killed", killed);
    RecordProperty("killedWhileSending", killedWhileSending);
    std::printf("kill rounds: %d killed (%d aimed at the sending); prepare %.3f s, send %.3f s\n",
                killed, killedWhileSending, prepareSeconds, sendSeconds);
}
