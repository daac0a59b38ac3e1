// Every exchange converges: a file received whole is taken into use by the
// first session that can, whatever ended the session that fetched it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "ArchiveWriter.h"
#include "ExchangeTestSupport.h"
#include "SessionTestSupport.h"

namespace fs = std::filesystem;
using namespace exchange_test;

// The price list arrives, then the next file of the same attempt fails on the
// server (it is gone between its information and its fetch) and the session
// ends in failure. The archive is in "in" whole, stamped with the server's
// time; the second session finds it unchanged on the server and still puts
// the new prices in use.
TEST(ExchangeConvergence, PriceReceivedBeforeAFailedFileIsUsedByTheNextSession) {
    TSessionFixture f("s39");
    const std::string fresh = LargePriceTable(40);
    WriteFile(f.Folder() / "price.dbf", LargePriceTable(10));
    WriteZip(f.ServerHome() / "prices" / "price.zip", {{"price.dbf", fresh}});
    f.ServerText("info/clients.inf", {"GET_FILE=readme.txt"});
    f.ServerBytes("in/readme.txt", "read me");
    f.SetParams({"CONN_COUNT=1", "HTTP_REST=True"});
    f.window.OnEvents = [&](TExchangeControl&) {
        if (!f.window.statuses.empty() && f.window.statuses.back() == "Получение файла readme.txt")
            fs::remove(f.ServerHome() / "in" / "readme.txt");
    };
    const TExchangeOutcome failed = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(failed.result, TModalResult::Abort);
    EXPECT_FALSE(failed.error.empty());
    EXPECT_TRUE(ReadFile(f.Folder() / "price.dbf") != fresh);
    EXPECT_TRUE(fs::exists(f.Folder() / "in" / "price.zip"));

    f.window.OnEvents = nullptr;
    f.ServerText("info/clients.inf", {});
    const size_t requestsBefore = f.ServerRequests().size();
    const TExchangeOutcome next = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(next.result, TModalResult::Ok) << next.error;
    EXPECT_EQ(next.resultLines, std::vector<std::string>{"Получен прайс-лист price"});
    EXPECT_TRUE(ReadFile(f.Folder() / "price.dbf") == fresh);
    // Only the information travelled: the copy was whole already.
    const std::vector<std::string> requests = f.ServerRequests();
    for (size_t i = requestsBefore; i < requests.size(); ++i)
        EXPECT_TRUE(requests[i].find(" s39 1 ") == std::string::npos ||
                    requests[i].find("price.zip") == std::string::npos)
            << requests[i];

    // Once in use, the next session leaves it alone.
    const TExchangeOutcome third = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(third.resultLines,
              std::vector<std::string>{"Новый прайс-лист Прайс-лист не найден. Работайте с имеющимся"});
}

// Pictures and descriptions cancelled after their download: the next session
// that does not even ask for them unpacks them.
TEST(ExchangeConvergence, PicturesCancelledBeforeUnpackingComeInNextTime) {
    TSessionFixture f("s36", DemoInstallation(50));
    WriteZip(f.ServerHome() / "images" / "pictures.zip", {{"new.png", "png"}});
    WriteZip(f.ServerHome() / "prices" / "info.zip",
             {{"INFO.DBF", ReadFile(f.Folder() / "INFO.DBF")},
              {"INFO.FPT", ReadFile(f.Folder() / "INFO.FPT")}});
    f.SetParams({"CONN_COUNT=1", "HTTP_REST=True"});
    f.window.OnEvents = [&](TExchangeControl& control) {
        if (!f.window.statuses.empty() && f.window.statuses.back() == "Отключение от Web-сервера")
            control.Cancel();
    };
    const TExchangeOutcome cancelled = f.Run(ExchangeAction::GetInfo);
    EXPECT_EQ(cancelled.result, TModalResult::Abort);
    EXPECT_FALSE(fs::exists(f.Folder() / "images" / "new.png"));

    f.window.OnEvents = nullptr;
    const TExchangeOutcome next = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(next.result, TModalResult::Ok) << next.error;
    EXPECT_EQ(ReadFile(f.Folder() / "images" / "new.png"), "png");
    EXPECT_TRUE(f.DM().hdsFilters.Active());
    EXPECT_TRUE(fs::is_empty(f.Folder() / "in" / ".received"));
}

// A session killed anywhere between the download and the unpacking: the
// price table is the old one or the new one, never anything else, and the
// next session ends with the new one in use.
TEST(ExchangeConvergence, KilledSessionsLeaveOldOrNewAndTheNextFinishes) {
    const std::string old = LargePriceTable(10);
    const std::string fresh = LargePriceTable(20000);
    int killedOld = 0, killedNew = 0, finished = 0;
    for (int delayMs = 0; delayMs <= 1400; delayMs += 100) {
        SCOPED_TRACE(delayMs);
        TSessionFixture f("s35");
        WriteFile(f.Folder() / "price.dbf", old);
        WriteZip(f.ServerHome() / "prices" / "price.zip", {{"price.dbf", fresh}});
        f.SetParams({"CONN_COUNT=1", "HTTP_REST=True"});
        f.CloseDataModule();
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int code = 2;
            try {
                f.ReopenDataModule();
                code = f.Run(ExchangeAction::GetPrice).result == TModalResult::Ok ? 0 : 1;
            } catch (...) {
            }
            _exit(code);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string table = ReadFile(f.Folder() / "price.dbf");
        ASSERT_TRUE(table == old || table == fresh) << "a table neither old nor new";
        if (WIFSIGNALED(status)) {
            (table == old ? killedOld : killedNew)++;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            ++finished;
        }

        f.ReopenDataModule();
        const TExchangeOutcome next = f.Run(ExchangeAction::GetPrice);
        EXPECT_EQ(next.result, TModalResult::Ok) << next.error;
        EXPECT_TRUE(ReadFile(f.Folder() / "price.dbf") == fresh);
    }
    RecordProperty("killedOld", killedOld);
    RecordProperty("killedNew", killedNew);
    std::printf("kills: %d with the old table, %d with the new, %d finished first\n", killedOld,
                killedNew, finished);
    EXPECT_GT(killedOld, 0);
}

// With AUTHORIZE, a client file without a "Password" line lets in a client
// whose PASSWORD is blank, and only such a client.
TEST(ExchangeConvergence, BlankPasswordWithoutPasswordLineIsAccepted) {
    for (const char* password : {"", "secret"}) {
        SCOPED_TRACE(password);
        TSessionFixture f("s34");
        f.ServerText("info/params.inf", {"AUTHORIZE=True"});
        f.ServerText("info/1.inf", {"PHONES=123-45"});
        f.DM().hdsClients.Edit();
        f.DM().hdsClients.FieldByName("PASSWORD").SetAsString(password);
        f.DM().hdsClients.Post();
        const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
        EXPECT_EQ(outcome.result, *password ? TModalResult::Abort : TModalResult::Ok);
        EXPECT_EQ(f.DM().hdsClients.FieldByName("PHONES").AsString(), *password ? "" : "123-45");
    }
}
