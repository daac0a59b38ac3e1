// The exchange session against the reference server: attempts, waits,
// refusals, the log and the hold on PARAMS (updates: ProgramUpdateTest).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "ArchiveWriter.h"
#include "ExchangeTestSupport.h"
#include "SendingTestSupport.h"
#include "SessionTestSupport.h"
#include "common/Exceptions.h"
#include "common/MainWindowPort.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The search restarts one character after each hit, so overlapping hits count: "aa" in "aaa" gives
// 2.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Texts of the message boxes the port recorded, in the order shown.
std::vector<std::string> BoxTexts(TScriptedPort& port) {
    std::vector<std::string> texts;
    for (const auto& box : port.Boxes()) texts.push_back(box.text);
    return texts;
}

// A main window that only counts calls. PasswordComparedWithLetterCase uses clientsFilled to see
// whether the client list was refilled.
class TClosingWindow : public TMainWindowPort {
public:
    void CloseMainWindow() override { ++closed; }
    void FillClients() override { ++clientsFilled; }
    int closed = 0;
    int clientsFilled = 0;
};

}  // namespace

// A stored count of no attempts (written before the supplier's values were
// checked, or by hand) is an error, not a session that did nothing and
// ended well: the orders stay where they are.
TEST(ExchangeSession, NoAttemptsIsAnErrorNotASuccess) {
    // Zero and a negative count are both refused.
    for (const int count : {0, -3}) {
        SCOPED_TRACE(count);
        TSessionFixture f("s01", DemoInstallation(20));
        f.DM().NewOrder(false);
        // Gives record 3 a quantity, so the closed order is a real one to send.
        f.DM().hdsOrder.GotoBookmark("3");
        f.DM().hdsOrder.Edit();
        f.DM().hdsOrder.FieldByName("ORDER").SetAsInteger(2);
        f.DM().hdsOrder.Post();
        const std::string number = f.DM().CurrentOrder();
        f.DM().CloseCurrentOrder(false);
        f.SetParams({"CONN_COUNT=" + std::to_string(count)});
        const TExchangeOutcome outcome =
            f.Run(ExchangeAction::GetPrice | ExchangeAction::SendOrders);
        const std::string error = "Число попыток соединения должно быть не меньше 1 (сейчас " +
                                  std::to_string(count) + "). Исправьте его в настройках";
        // The session did run, yet made no attempt and sent no request.
        EXPECT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.result, TModalResult::Abort);
        EXPECT_EQ(outcome.attempts, 0);
        EXPECT_EQ(outcome.resultLines, std::vector<std::string>{error});
        EXPECT_EQ(BoxTexts(f.Port()), std::vector<std::string>{error});
        EXPECT_NE(f.Log().find("Ошибка: " + error), std::string::npos);
        EXPECT_TRUE(f.ServerRequests().empty());
        // The order file stays in orders, and no archive header was written for it.
        EXPECT_TRUE(fs::exists(f.Folder() / "orders" / (number + ".dbf")));
        EXPECT_TRUE(f.DM().hdsArchivH.IsEmpty());
        // The hold on PARAMS is let go.
        EXPECT_TRUE(f.DM().hdsParams.Active());
        EXPECT_FALSE(f.DM().hdsParams.Exclusive());
    }
}

TEST(ExchangeSession, EmptyActionSetStartsNothing) {
    TSessionFixture f("s22");
    // An empty action set must not even create the log file.
    const TExchangeOutcome outcome = f.Run(0);
    EXPECT_FALSE(outcome.ran);
    EXPECT_FALSE(fs::exists(f.Folder() / "Exchange.log"));
}

TEST(ExchangeSession, UnreachableServerThreeAttemptsTwoWaitsOneBox) {
    TSessionFixture f("s02");
    // A port where nothing listens.
    f.SetParams({"CONN_COUNT=3", "CONN_PAUSE=0", "HTTP_PORT=1"});
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Abort);
    EXPECT_EQ(f.window.captions,
              (std::vector<std::string>{"Обмен данными (попытка 1)", "Обмен данными (попытка 2)",
                                        "Обмен данными (попытка 3)"}));
    // Three attempts mean two waits between them. The retry control is hidden again once the
    // session ends.
    EXPECT_EQ(f.window.retryShown, 2);
    EXPECT_FALSE(f.window.retryVisible);
    // The first request's failure names the step, the host and why; the
    // libcurl code goes to the log only.
    const std::string error =
        "Не удается получить сведения о файле \"params.inf\".\rСервер 127.0.0.1 не принимает "
        "соединение: сервер не запущен, неверен порт или нет подключения к сети.";
    // Three failures, but only one box, showing the first failure's text.
    EXPECT_EQ(BoxTexts(f.Port()), std::vector<std::string>{error});
    const std::string log = f.Log();
    EXPECT_EQ(Count(log, "Ошибка: Не удается получить сведения о файле"), 3u);
    // The libcurl code (7) is logged once per attempt.
    EXPECT_EQ(Count(log, " libcurl 7: "), 3u);
    EXPECT_EQ(Count(log, "Отключение от Web-сервера"), 3u);
    EXPECT_EQ(outcome.error, error);
}

TEST(ExchangeSession, ServerWithoutParamsFailsEveryAttempt) {
    TSessionFixture f("s03");
    // Without params.inf on the server, every attempt fails and the end shows a general connection
    // error.
    f.RemoveServerFile("info/params.inf");
    f.SetParams({"CONN_COUNT=2"});
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Abort);
    EXPECT_EQ(outcome.attempts, 2);
    EXPECT_EQ(f.window.lastErrors, std::vector<std::string>{"Не удалось соединиться с сервером"});
    EXPECT_EQ(BoxTexts(f.Port()), std::vector<std::string>{"Не удалось соединиться с сервером"});
}

TEST(ExchangeSession, WaitCountsDownAndRetryCutsItShort) {
    TSessionFixture f("s04");
    f.SetParams({"CONN_COUNT=2", "CONN_PAUSE=30", "HTTP_PORT=1"});
    // Presses Retry as soon as the wait appears. Without this, the single 30-second wait alone
    // would exceed the 20-second limit.
    f.window.OnEvents = [&](TExchangeControl& control) {
        if (f.window.retryVisible) control.Retry();
    };
    const auto start = std::chrono::steady_clock::now();
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(outcome.attempts, 2);
    ASSERT_FALSE(f.window.retryTexts.empty());
    // The countdown starts at the full pause.
    EXPECT_EQ(f.window.retryTexts.front(), "Повторная попытка через 30 секунд");
}

TEST(ExchangeSession, WaitShowsEachSecondOnce) {
    TSessionFixture f("s23");
    f.SetParams({"CONN_COUNT=2", "CONN_PAUSE=2", "HTTP_PORT=1"});
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.attempts, 2);
    // Each remaining second is shown once, with wording that follows the count. No text is shown
    // for zero.
    EXPECT_EQ(f.window.retryTexts, (std::vector<std::string>{"Повторная попытка через 2 секунды",
                                                             "Повторная попытка через 1 секунду"}));
}

TEST(ExchangeSession, CancelDuringTheWaitEndsWithoutBox) {
    TSessionFixture f("s05");
    f.SetParams({"CONN_COUNT=3", "CONN_PAUSE=30", "HTTP_PORT=1", "CONN_MODE=RAS",
                 "RAS_ENTRY=modem"});
    // Cancels during the first wait, so no second attempt starts.
    f.window.OnEvents = [&](TExchangeControl& control) {
        if (f.window.retryVisible) control.Cancel();
    };
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Abort);
    EXPECT_EQ(f.window.captions.size(), 1u);
    EXPECT_TRUE(f.Port().Boxes().empty());
    EXPECT_TRUE(Contains(f.Log(), "Пользователь отменил операцию"));
    EXPECT_FALSE(f.window.retryVisible);
    // Hung up after the attempt and again by Cancel.
    EXPECT_EQ(f.dialer.entries, std::vector<std::string>{"modem"});
    // The dialer must hang up at least twice: once after the failed attempt and again on cancel.
    EXPECT_GE(f.dialer.hangUps, 2);
}

TEST(ExchangeSession, DialFailureIsRetriedAndHungUp) {
    TSessionFixture f("s24");
    // "ras" in lower case still selects dialing; the test above uses "RAS".
    f.SetParams({"CONN_COUNT=2", "CONN_MODE=ras", "RAS_ENTRY=modem"});
    f.dialer.failWith = "Нет гудка";
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Abort);
    // Each of the two attempts dials and hangs up. The box shows the dialer's own failure text.
    EXPECT_EQ(f.dialer.entries.size(), 2u);
    EXPECT_EQ(f.dialer.hangUps, 2);
    EXPECT_EQ(BoxTexts(f.Port()), std::vector<std::string>{"Нет гудка"});
    EXPECT_TRUE(Contains(f.Log(), "Набор номера"));
    EXPECT_TRUE(f.ServerRequests().empty());
}

TEST(ExchangeSession, RefusedClientEndsWithoutRetry) {
    TSessionFixture f("s06");
    // AUTHORIZE=True on the server, with no password for this client, refuses it.
    f.ServerText("info/params.inf", {"AUTHORIZE=True"});
    f.SetParams({"CONN_COUNT=3"});
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Abort);
    // A refusal ends after the first attempt, with no wait.
    EXPECT_EQ(outcome.attempts, 1);
    EXPECT_EQ(f.window.retryShown, 0);
    EXPECT_EQ(BoxTexts(f.Port()),
              std::vector<std::string>{"Клиент Основной клиент не авторизован"});
}

TEST(ExchangeSession, PasswordComparedWithLetterCase) {
    struct TCase {
        const char* authorize;
        bool refused;
    };
    // The server password is "DEMO" and the local one is "demo". With AUTHORIZE=True the case
    // difference refuses the client. With False the session goes on and takes the server's values.
    for (const TCase& c : {TCase{"True", true}, TCase{"False", false}}) {
        SCOPED_TRACE(c.authorize);
        TSessionFixture f("s07");
        f.ServerText("info/params.inf", {std::string("AUTHORIZE=") + c.authorize});
        f.ServerText("info/1.inf", {"Password=DEMO", "PHONES=123-45"});
        f.DM().hdsClients.Edit();
        f.DM().hdsClients.FieldByName("PASSWORD").SetAsString("demo");
        f.DM().hdsClients.Post();
        TClosingWindow main;
        f.DM().SetMainWindow(&main);
        const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
        // Detached after the run so the data module keeps no pointer to this stack object.
        f.DM().SetMainWindow(nullptr);
        EXPECT_EQ(outcome.result, c.refused ? TModalResult::Abort : TModalResult::Ok);
        f.DM().hdsClients.First();
        EXPECT_EQ(f.DM().hdsClients.FieldByName("PASSWORD").AsString(), c.refused ? "demo" : "DEMO");
        EXPECT_EQ(f.DM().hdsClients.FieldByName("PHONES").AsString(), c.refused ? "" : "123-45");
        // The client list is refilled once, only when the exchange succeeded.
        EXPECT_EQ(main.clientsFilled, c.refused ? 0 : 1);
    }
}

TEST(ExchangeSession, RequestedFileNamedTwiceIsFetchedOnce) {
    TSessionFixture f("s08");
    // Both lists name the same file, differing only in letter case.
    f.ServerText("info/clients.inf", {"GET_FILE=readme.txt"});
    f.ServerText("info/1.inf", {"GET_FILE=README.TXT"});
    f.ServerText("in/readme.txt", {"Для клиента"});
    const TExchangeOutcome outcome = f.Run(ExchangeAction::SendFiles);
    EXPECT_EQ(outcome.result, TModalResult::Ok);
    EXPECT_EQ(outcome.resultLines, std::vector<std::string>{"Получен файл readme.txt"});
    EXPECT_TRUE(fs::exists(f.Folder() / "in" / "readme.txt"));
    int fetches = 0;
    for (const std::string& line : f.ServerRequests())
        if (Contains(line, " 1 in/readme.txt ")) ++fetches;
    EXPECT_EQ(fetches, 1);
    // The result lines close the session's log record and the dialog shows them.
    EXPECT_TRUE(Contains(f.Log(), "Результат обмена данными:\r\n   Получен файл readme.txt\r\n"));
    EXPECT_TRUE(f.window.resultShown);
    EXPECT_TRUE(f.window.resultOffersInFolder);
}

TEST(ExchangeSession, HeldParamsRefuseTheExchange) {
    TSessionFixture f("s09");
    {
        // Holding PARAMS.DBF open here makes the session refuse with an exception before any
        // request.
        TTableProbe other(f.Folder(), "PARAMS.DBF");
        try {
            f.Run(ExchangeAction::GetPrice);
            FAIL() << "no refusal";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Обмен информацией должен проводиться монопольно");
        }
    }
    // After the refusal PARAMS is open again, and not exclusively.
    EXPECT_TRUE(f.DM().hdsParams.Active());
    EXPECT_FALSE(f.DM().hdsParams.Exclusive());
    EXPECT_TRUE(f.ServerRequests().empty());
}

TEST(ExchangeSession, LongLogIsTrimmedAfterTheSession) {
    TSessionFixture f("s10");
    // CONN_COUNT=0 ends the session at once, as the first test shows, so only the log trimming is
    // exercised.
    f.SetParams({"CONN_COUNT=0"});
    std::string log;
    while (log.size() < 600000) log += "01.01.2020 1:00:00 строка журнала обмена\r\n";
    WriteFile(f.Folder() / "Exchange.log", log);
    f.Run(ExchangeAction::GetPrice);
    const std::string trimmed = ReadFile(f.Folder() / "Exchange.log");
    // 600000+ bytes are cut to between 500000 and 512000. The kept part still begins at a line
    // start.
    EXPECT_LE(trimmed.size(), 512000u);
    EXPECT_GT(trimmed.size(), 500000u);
    EXPECT_EQ(trimmed.substr(0, 11), "01.01.2020 ");
}

TEST(ExchangeSession, UnconfirmedOrderSendingStartsNothing) {
    TSessionFixture f("s18", DemoInstallation(30));
    // ORDER_CONF=True asks before sending, and the window declines.
    f.SetParams({"ORDER_CONF=True"});
    sending_test::MakeOrder(f.DM(), {{1, 2}}, "0001-0001");
    f.window.confirmOrderSending = false;
    const TExchangeOutcome outcome = f.Run(ExchangeAction::SendOrders);
    EXPECT_FALSE(outcome.ran);
    EXPECT_FALSE(fs::exists(f.Folder() / "Exchange.log"));
    EXPECT_TRUE(f.ServerRequests().empty());
}

TEST(ExchangeSession, NoOrderToSendEndsBeforeConnecting) {
    TSessionFixture f("s25", DemoInstallation(30));
    // Only an empty new order, open: nothing to send.
    f.DM().NewOrder(false);
    const std::string open = f.DM().CurrentOrder();
    const TExchangeOutcome outcome = f.Run(ExchangeAction::SendOrders);
    EXPECT_FALSE(outcome.ran);
    EXPECT_EQ(BoxTexts(f.Port()), std::vector<std::string>{"Нет заказов для отправки"});
    EXPECT_TRUE(f.window.captions.empty());
    EXPECT_TRUE(f.ServerRequests().empty());
    // The current order is left as it was.
    EXPECT_EQ(f.DM().CurrentOrder(), open);
}

TEST(ExchangeSession, AnEmptyOpenOrderIsNoOrderToSendAndTheRestGoesOn) {
    TSessionFixture f("s34", DemoInstallation(30));
    f.DM().NewOrder(false);
    EXPECT_FALSE(HasOrdersToSend(f.DM()));
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice | ExchangeAction::SendOrders);
    ASSERT_EQ(outcome.result, TModalResult::Ok) << outcome.error << f.Log();
    // The order step is skipped, but the price step still runs.
    EXPECT_EQ(f.Log().find("Подготовка заявок"), std::string::npos) << f.Log();
    EXPECT_NE(f.Log().find("Получение управляющей информации"), std::string::npos) << f.Log();
    // An order with a quantity is one to send.
    sending_test::MakeOrder(f.DM(), {{1, 2}}, "0001-0002");
    EXPECT_TRUE(HasOrdersToSend(f.DM()));
}

TEST(ExchangeSession, AFailedExchangeLeavesTheOrderOpenAndStartsNoNewOne) {
    TSessionFixture f("s35", DemoInstallation(30));
    f.SetParams({"CONN_COUNT=1", "HTTP_PORT=1", "MIN_SUM=0"});
    TDM& dm = f.DM();
    dm.NewOrder(false);
    dm.hdsOrder.First();
    const int box = dm.hdsOrder.FieldByName("BOX").AsInteger();
    // When the BOX_MULT rule applies, the quantity must be a multiple of BOX. For example, BOX 6
    // gives 12; otherwise 2 is used.
    const bool boxRule = dm.hdsOrder.FieldByName("BOX_MULT").AsBoolean() && box > 0;
    dm.hdsOrder.Edit();
    dm.hdsOrder.FieldByName("ORDER").SetAsInteger(boxRule ? 2 * box : 2);
    dm.hdsOrder.Post();
    const std::string open = f.DM().CurrentOrder();
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice | ExchangeAction::SendOrders);
    EXPECT_EQ(outcome.result, TModalResult::Abort);
    // The failed send leaves the same order current, with its quantities.
    EXPECT_EQ(f.DM().CurrentOrder(), open);
    EXPECT_GT(f.DM().OrderedLinesTotal(), 0);
    for (const std::string& text : BoxTexts(f.Port()))
        EXPECT_EQ(text.find("Начать новый заказ"), std::string::npos) << text;
}

TEST(ExchangeSession, CancelDuringUnpackingShowsNoArchiveError) {
    TSessionFixture f("s19");
    // A large, compressible price table: unpacking takes many pieces.
    const std::string table = LargePriceTable(32000);
    WriteFile(f.Folder() / "price.dbf", "the local table");
    WriteZip(f.ServerHome() / "prices" / "price.zip", {{"price.dbf", table}});
    f.SetParams({"CONN_COUNT=3"});
    f.window.OnEvents = [&](TExchangeControl& control) {
        // Cancels once unpacking of the price archive has begun.
        if (!f.window.statuses.empty() && f.window.statuses.back() == "Распаковка прайс-листа")
            control.Cancel();
    };
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Abort);
    EXPECT_EQ(outcome.attempts, 1);
    EXPECT_TRUE(f.Port().Boxes().empty());
    EXPECT_EQ(Count(f.Log(), "Пользователь отменил операцию"), 1u);
    // The local price table is unchanged, and filters stay open.
    EXPECT_EQ(ReadFile(f.Folder() / "price.dbf"), "the local table");
    EXPECT_TRUE(f.DM().hdsFilters.Active());

    // The archive was whole but never unpacked (as after a kill there): the
    // next exchange does not take it for the unchanged list.
    f.window.OnEvents = nullptr;
    // The next run must fetch and unpack the archive, even though it was already complete.
    const TExchangeOutcome next = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(next.result, TModalResult::Ok) << next.error;
    EXPECT_EQ(next.resultLines, std::vector<std::string>{"Получен прайс-лист price"});
    EXPECT_EQ(ReadFile(f.Folder() / "price.dbf"), table);
}

TEST(ExchangeSession, IncompleteClientStopsBeforeAnything) {
    TSessionFixture f("s26");
    f.DM().hdsClients.Edit();
    // A name of only a blank counts as missing, so the session throws before writing any log.
    f.DM().hdsClients.FieldByName("NAME").SetAsString(" ");
    f.DM().hdsClients.Post();
    try {
        f.Run(ExchangeAction::GetPrice);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "Необходимо полностью заполнить информацию о клиентах:\r\nкод, наименование, "
                  "адрес, телефоны");
    }
    EXPECT_FALSE(fs::exists(f.Folder() / "Exchange.log"));
    EXPECT_TRUE(f.ServerRequests().empty());
}
