// The exchange windows: the actions dialog's states, a whole exchange run
// under the exchange window against the reference server, and Cancel on a
// stalled line.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <set>

#include "StallingServer.h"
#include "common/FileHelpers.h"
#include "store/OrderFiles.h"
#include "tests/exchange/ArchiveWriter.h"
#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/exchange/SessionTestSupport.h"
#include "tests/ui/ModalHelper.h"
#include "tests/ui/orders/OrderTestSupport.h"
#include "ui/exchange/ExchActionsForm.h"
#include "ui/exchange/ExchResultForm.h"
#include "ui/exchange/ExchangeForm.h"
#include "ui/exchange/ExchangeWindows.h"
#include "ui/orders/OpenOrderForm.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

// Four check states, then OK enabled, then the four boxes' enabled states, in the same order
// Describe writes them.
struct TBoxes {
    bool price, info, orders, files, ok;
    bool priceOn, infoOn, ordersOn, filesOn;
};

TBoxes StateOf(const TExchActionsForm& f) {
    return {f.cbGetPrice->isChecked(),    f.cbGetInfo->isChecked(),   f.cbSendOrders->isChecked(),
            f.cbFileExchange->isChecked(), f.btnOk->isEnabled(),     f.cbGetPrice->isEnabled(),
            f.cbGetInfo->isEnabled(),      f.cbSendOrders->isEnabled(), f.cbFileExchange->isEnabled()};
}

// One character per field, for example "110011100": price list and descriptions ticked, orders and
// files not, OK enabled, price list and descriptions enabled, orders and files disabled.
std::string Describe(const TBoxes& b) {
    std::string s;
    for (bool v : {b.price, b.info, b.orders, b.files, b.ok, b.priceOn, b.infoOn, b.ordersOn, b.filesOn})
        s += v ? '1' : '0';
    return s;
}

// Collects what the exchange window shows while it is up.
class TExchangeWatch {
public:
    // The timer fires every 5 ms, and only while an event loop runs; the modal exchange window
    // runs one, so the watch sees it while it is up.
    TExchangeWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* form = qobject_cast<TExchangeForm*>(QApplication::activeModalWidget());
            if (!form || !form->isVisible()) return;
            // captions is a set, so a title repeated over many ticks is kept once, and each
            // attempt's title shows up separately.
            captions.insert(form->windowTitle().toStdString());
            size = form->size();
            modal = form->isModal();
            if (form->ProgressBar->value() > 0) sawProgress = true;
            // Called on every tick while the window is visible, so hooks must guard against acting
            // more than once.
            if (onShown) onShown(*form);
        });
        timer_.start();
    }
    std::set<std::string> captions;
    QSize size;
    bool modal = false;
    bool sawProgress = false;
    std::function<void(TExchangeForm&)> onShown;

private:
    QTimer timer_;
};

}  // namespace

TEST(ExchActionsDialog, InitialStatesAndTheDependentRule) {
    struct TCase {
        const char* name;
        TExchActionsDefaults defaults;
        const char* expected;  // price info orders files ok, then the four enabled
    };
    // Compare "prices" with "no descriptions offered": only the last default differs, and the
    // descriptions box goes from ticked and enabled to unticked and disabled, 110011100 against
    // 100011000.
    const TCase cases[] = {
        // Nothing to send: the price list (and descriptions when allowed).
        {"prices", {false, false, true, true, false, false, true}, "110011100"},
        {"no descriptions offered", {false, false, true, true, false, false, false}, "100011000"},
        {"not by default", {false, false, false, true, false, false, true}, "000001000"},
        // Orders there and by default; DEF_NO_PRC leaves only the sending.
        {"orders without prices", {true, true, true, true, true, true, true}, "001111011"},
        {"orders and prices", {true, false, true, true, true, false, true}, "111011110"},
        {"orders not by default", {true, false, false, false, false, false, true}, "000001010"},
    };
    for (const TCase& c : cases) {
        // A new form for each case, so no state carries over from the one before.
        TExchActionsForm form(c.defaults);
        EXPECT_EQ(form.windowTitle(), "Действия при обмене данными");
        EXPECT_EQ(Describe(StateOf(form)), c.expected) << c.name;
    }

    // Clicks: the price list on offers the descriptions, off takes them away.
    TExchActionsForm form({false, false, false, true, false, false, true});
    // These defaults are the "not by default" case: nothing is ticked and OK is off.
    EXPECT_FALSE(form.btnOk->isEnabled());
    QTest::mouseClick(form.cbGetPrice, Qt::LeftButton);
    EXPECT_TRUE(form.btnOk->isEnabled());
    EXPECT_TRUE(form.cbGetInfo->isEnabled());
    QTest::mouseClick(form.cbGetInfo, Qt::LeftButton);
    // 3 is the set with the price list and descriptions both ticked.
    EXPECT_EQ(form.ActionSet(), 3);
    // Unticking the price list unticks and disables the descriptions and leaves an empty set, so
    // OK goes off again.
    QTest::mouseClick(form.cbGetPrice, Qt::LeftButton);
    EXPECT_FALSE(form.cbGetInfo->isChecked());
    EXPECT_FALSE(form.cbGetInfo->isEnabled());
    EXPECT_FALSE(form.btnOk->isEnabled());
    EXPECT_EQ(form.ActionSet(), 0);
}

TEST(ExchActionsDialog, ReadsTheDataFolderAndReturnsTheSet) {
    TStoreFixture store{DemoInstallation(30)};
    TDM& dm = store.Create();
    order_test::MakeOrder(dm, {{2, 1}});
    // A file waiting in the "out" folder is what the files action is offered for.
    WriteFileBytes(dm.DataFile("out", "note.txt"), "x");
    dm.hdsParams.Edit();
    dm.hdsParams.FieldByName("DEF_ORDERS").SetAsBoolean(true);
    dm.hdsParams.FieldByName("DEF_NO_PRC").SetAsBoolean(true);
    dm.hdsParams.Post();
    {
        TWhenModal<TExchActionsForm> ok([](TExchActionsForm& f) { f.btnOk->click(); });
        // With an order present, a file in "out" and DEF_NO_PRC on, the set accepted by OK is 4 |
        // 16.
        EXPECT_EQ(AskExchangeActions(dm, nullptr), 4 | 16);
    }
    TWhenModal<TExchActionsForm> cancel([](TExchActionsForm& f) { f.btnCancel->click(); });
    // Cancel gives 0, whatever the boxes showed.
    EXPECT_EQ(AskExchangeActions(dm, nullptr), 0);
}

TEST(ExchangeWindow, ReceiveThenSendFromTheWindow) {
    TSessionFixture f("s28", DemoInstallation(120));
    TDM& dm = f.DM();
    f.SetParams({"AUTO_ORDER=True", "MIN_SUM=0"});
    const fs::path price = dm.PriceFile();
    const std::string priceBytes = ReadFile(price);
    f.ServerText("info/params.inf", {"OLD_PERIOD=30", "HTTP_REST=True", "MIN_SUM=0"});
    f.ServerText("info/1.inf", {"Password=demo", "GET_FILE=readme.txt"});
    f.ServerText("in/readme.txt", {"Файл для клиента"});
    WriteZip(f.ServerHome() / "prices" / "price.zip", {{price.filename().string(), priceBytes}});
    WriteZip(f.ServerHome() / "images" / "images1.zip", {{"1.png", "picture"}});
    // The local price file is removed, so matching bytes afterwards prove it came from the server.
    fs::remove(price);

    std::vector<std::string> lines;
    bool offersIn = false;
    std::vector<QUrl> opened;
    // URLs are recorded instead of opened; the previous opener is put back further down.
    TExchResultForm::TUrlOpener previous = TExchResultForm::SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // Keeps the result memo's lines and whether "open in" was offered, clicks it if so, and then
    // closes the window.
    auto readResult = [&](TExchResultForm& r) {
        EXPECT_EQ(r.windowTitle(), "Результат обмена данными");
        lines.clear();
        for (const QString& line : r.Memo->toPlainText().split('\n')) lines.push_back(line.toStdString());
        offersIn = r.btnOpenIn->isVisible();
        if (offersIn) r.btnOpenIn->click();
        r.btnClose->click();
    };
    {
        TExchangeWatch watch;
        TWhenModal<TExchResultForm> result(readResult);
        // Price list and information (1 | 2) are taken in one run; result.Seen shows the result
        // window came up exactly once.
        EXPECT_TRUE(RunExchangeWindow(dm, 1 | 2, nullptr, &f.flags));
        EXPECT_EQ(result.Seen(), 1);
        EXPECT_TRUE(watch.captions.count("Обмен данными (попытка 1)"));
        EXPECT_EQ(watch.size, QSize(401, 233));
        EXPECT_TRUE(watch.modal);
    }
    for (const char* line : {"Получен прайс-лист price", "Получен файл изображений images1.zip",
                             "Получен файл readme.txt"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    EXPECT_TRUE(offersIn);
    ASSERT_EQ(opened.size(), 1u);
    // The button opened the data folder's "in" folder, where readme.txt was received.
    EXPECT_EQ(fs::path(opened[0].toLocalFile().toStdString()), dm.DataFile("in"));
    EXPECT_EQ(ReadFile(price), priceBytes);
    // AUTO_ORDER: the new order is there.
    EXPECT_FALSE(dm.CurrentOrder().empty());
    TExchResultForm::SetUrlOpener(std::move(previous));

    // Two orders go out after the sending mode of the order dialog confirmed them.
    dm.CloseCurrentOrder(false);
    order_test::MakeOrder(dm, {{3, 1}, {7, 2}});
    order_test::MakeOrder(dm, {{4, 1}});
    const std::vector<std::string> orders = OrderFiles::List(dm.DataFile("orders"));
    ASSERT_EQ(orders.size(), 2u);
    // ORDER_CONF makes the sending go through the order dialog; AUTO_ORDER off means no order is
    // made after the exchange.
    f.SetParams({"ORDER_CONF=True", "AUTO_ORDER=False"});
    f.Port().Answer(MsgBox::IdCancel);  // no new order at the end
    TWhenModal<TOpenOrderForm> confirm([](TOpenOrderForm& o) {
        EXPECT_EQ(o.windowTitle(), "Отправка заказов");
        EXPECT_FALSE(o.btnCopy->isVisible());
        o.btnOk->click();
    });
    TWhenModal<TExchResultForm> result(readResult);
    EXPECT_TRUE(RunExchangeWindow(dm, 4, nullptr, &f.flags));
    EXPECT_EQ(confirm.Seen(), 1);
    EXPECT_EQ(result.Seen(), 1);
    for (const std::string& number : orders) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Отправлен заказ " + number), lines.end())
            << number;
        EXPECT_TRUE(fs::exists(f.ServerHome() / "orders" / (number + ".dbf"))) << number;
    }
    // The folder is empty once both orders are sent, and "open in" is not offered since nothing
    // was received.
    EXPECT_TRUE(OrderFiles::List(dm.DataFile("orders")).empty());
    EXPECT_FALSE(offersIn);
}

TEST(ExchangeWindow, SendingNotConfirmedRunsNothing) {
    TSessionFixture f("s29", DemoInstallation(30));
    TDM& dm = f.DM();
    order_test::MakeOrder(dm, {{3, 1}});
    f.SetParams({"ORDER_CONF=True"});
    TWhenModal<TOpenOrderForm> cancel([](TOpenOrderForm& o) { o.btnCancel->click(); });
    TExchangeWatch watch;
    // The sending is not confirmed: the run returns false, no exchange window title was seen, the
    // order stays and the server got no request.
    EXPECT_FALSE(RunExchangeWindow(dm, 4, nullptr, &f.flags));
    EXPECT_EQ(cancel.Seen(), 1);
    EXPECT_TRUE(watch.captions.empty());
    EXPECT_EQ(OrderFiles::List(dm.DataFile("orders")).size(), 1u);
    EXPECT_TRUE(f.ServerRequests().empty());
}

TEST(ExchangeWindow, CancelOnAStalledDownloadEndsWithinASecondAndKeepsTheOrders) {
    TStallingServer server;
    TSessionFixture f("s30", DemoInstallation(30));
    TDM& dm = f.DM();
    const std::string number = order_test::MakeOrder(dm, {{3, 1}, {5, 1}});
    // Up to three attempts with a 5 s pause are allowed, yet only the first should run, since
    // Cancel is not a failure to retry.
    f.SetParams({"HTTP_HOST=127.0.0.1", "HTTP_PORT=" + std::to_string(server.Port()), "MIN_SUM=0",
                 "AUTO_ORDER=False", "CONN_COUNT=3", "CONN_PAUSE=5"});

    QElapsedTimer clock;
    qint64 cancelledAt = -1;
    qint64 stalledFor = 0;
    QElapsedTimer stalled;
    TExchangeWatch watch;
    // The longest time the window went without its events while the line hung.
    qint64 lastPump = -1, longestGap = 0;
    // Acts only while the server holds the line and before Cancel; it measures the time between
    // ticks and clicks Cancel once the line has hung for 700 ms.
    watch.onShown = [&](TExchangeForm& form) {
        if (cancelledAt >= 0 || !server.Stalled()) return;
        const qint64 now = clock.elapsed();
        // Ticks at 1200 and 1215 ms give a gap of 15 ms; longestGap keeps the largest one.
        if (lastPump >= 0) longestGap = std::max(longestGap, now - lastPump);
        lastPump = now;
        // Let the line hang for a moment: the window keeps answering meanwhile.
        if (!stalled.isValid()) stalled.start();
        if (stalled.elapsed() < 700) return;
        stalledFor = stalled.elapsed();
        cancelledAt = clock.elapsed();
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    };
    clock.start();
    f.Port().Answer(MsgBox::IdCancel);  // the new order offered at the end
    EXPECT_FALSE(RunExchangeWindow(dm, ExchangeAction::GetPrice | ExchangeAction::SendOrders,
                                   nullptr, &f.flags));
    // From the click to the end of the run: with a gap of 20 ms and an end 300 ms after Cancel,
    // the sum 320 stays under the 1000 ms limit.
    const qint64 endedAt = clock.elapsed();
    ASSERT_GE(cancelledAt, 0) << "the download never stalled";
    const qint64 latency = endedAt - cancelledAt;
    std::printf("cancel on a stalled line: the window answered for %lld ms with gaps of at most "
                "%lld ms, the exchange ended %lld ms after Cancel\n",
                static_cast<long long>(stalledFor), static_cast<long long>(longestGap),
                static_cast<long long>(latency));
    // A click waits at most one gap before the run sees it.
    EXPECT_LT(longestGap + latency, 1000);
    // One attempt only: Cancel is no failure to retry, and no error box.
    EXPECT_TRUE(watch.captions.count("Обмен данными (попытка 1)"));
    EXPECT_FALSE(watch.captions.count("Обмен данными (попытка 2)"));
    for (const TScriptedPort::TBox& box : f.Port().Boxes())
        EXPECT_NE(box.flags & 0x70, MsgBox::IconError) << box.text;
    EXPECT_NE(f.Log().find("Пользователь отменил операцию"), std::string::npos);
    // The order is still there, whole, and opens.
    EXPECT_TRUE(dm.OrderExists(number));
    // Opening the order and counting two lines shows that the cancelled exchange left it whole.
    dm.OpenOrder(number, 1);
    EXPECT_EQ(dm.OrderedLinesTotal(), 2);
}

TEST(ExchangeWindow, RetryDuringTheWaitStartsTheNextAttemptAtOnce) {
    // A port nobody listens on: every attempt fails at once.
    int port = 0;
    {
        // The server exists only inside this block: its port is read, then it closes.
        TStallingServer gone;
        port = gone.Port();
    }
    TSessionFixture f("s31", DemoInstallation(30));
    TDM& dm = f.DM();
    // CONN_PAUSE=30 means waiting out the pause would take 30 s; the second attempt has to follow
    // Retry within a second.
    f.SetParams({"HTTP_HOST=127.0.0.1", "HTTP_PORT=" + std::to_string(port), "CONN_COUNT=2",
                 "CONN_PAUSE=30", "AUTO_ORDER=False"});
    QElapsedTimer clock;
    qint64 retriedAt = -1, secondAt = -1;
    QString countdown, lastError;
    TExchangeWatch watch;
    watch.onShown = [&](TExchangeForm& form) {
        // The first time Retry appears, the countdown and the failed attempt's text are kept and
        // Retry is clicked once.
        if (retriedAt < 0 && form.btnRetry->isVisible()) {
            countdown = form.lblRetry->text();
            lastError = form.Memo->toPlainText();
            retriedAt = clock.elapsed();
            QTest::mouseClick(form.btnRetry, Qt::LeftButton);
        }
        if (secondAt < 0 && form.windowTitle() == "Обмен данными (попытка 2)") secondAt = clock.elapsed();
    };
    clock.start();
    f.Port().Answer(MsgBox::IdCancel);  // the new order offered at the end
    // Both attempts fail, so the run returns false.
    EXPECT_FALSE(RunExchangeWindow(dm, ExchangeAction::GetPrice, nullptr, &f.flags));
    ASSERT_GE(retriedAt, 0);
    EXPECT_TRUE(countdown.startsWith("Повторная попытка через ")) << countdown.toStdString();
    EXPECT_FALSE(lastError.isEmpty());
    ASSERT_GE(secondAt, 0);
    EXPECT_LT(secondAt - retriedAt, 1000);
    // The last attempt's error in the error box.
    ASSERT_FALSE(f.Port().Boxes().empty());
    bool errorShown = false;
    for (const TScriptedPort::TBox& box : f.Port().Boxes())
        if ((box.flags & 0x70) == MsgBox::IconError) errorShown = true;
    EXPECT_TRUE(errorShown);
}

namespace {

// "Связь" right after start: the new order made at start is empty. The person
// opens the actions dialog, sees nothing to send ticked, presses Enter, and
// the price list comes in; no sending list, and the empty order stays open.
TEST(ExchangeWindow, AnEmptyNewOrderIsNothingToSendAndTheRestRuns) {
    TSessionFixture f("s36", DemoInstallation(30));
    TDM& dm = f.DM();
    f.SetParams({"DEF_ORDERS=True", "DEF_PRICE=True", "ORDER_CONF=True", "AUTO_ORDER=False",
                 "MIN_SUM=0"});
    const fs::path price = dm.PriceFile();
    WriteZip(f.ServerHome() / "prices" / "price.zip",
             {{price.filename().string(), ReadFile(price)}});
    // NewOrder with no lines leaves an empty order open, just as after start.
    dm.NewOrder(false);
    const std::string open = dm.CurrentOrder();
    ASSERT_FALSE(open.empty());

    TBoxes shown{};
    // The action boxes are recorded before Return is pressed, so they show what the dialog
    // offered.
    TWhenModal<TExchActionsForm> actions([&](TExchActionsForm& form) {
        shown = StateOf(form);
        // Enter on whatever has the focus takes the default button, ОК.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keyClick(focus, Qt::Key_Return);
    });
    // Cancels if it appears; the test expects it never does, since an empty order is nothing to
    // send.
    TWhenModal<TOpenOrderForm> sendingList([](TOpenOrderForm& o) { o.btnCancel->click(); });
    std::string result;
    TWhenModal<TExchResultForm> resultForm([&](TExchResultForm& r) {
        result = r.Memo->toPlainText().toStdString();
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &r;
        QTest::keyClick(focus, Qt::Key_Escape);
    });
    f.Port().Answer(MsgBox::IdCancel);  // "Начать новый заказ ?" after the exchange
    // Asks for the actions through the dialog, then runs the exchange with the chosen set.
    RunChosenExchangeWindow(dm, nullptr);

    EXPECT_EQ(actions.Seen(), 1);
    EXPECT_TRUE(shown.price) << Describe(shown);
    EXPECT_FALSE(shown.orders) << Describe(shown);
    EXPECT_FALSE(shown.ordersOn) << Describe(shown);
    EXPECT_EQ(sendingList.Seen(), 0);
    EXPECT_EQ(resultForm.Seen(), 1);
    EXPECT_NE(result.find("Получен прайс-лист price"), std::string::npos) << result;
    // The log has no line for preparing orders, so the sending was never started.
    EXPECT_EQ(f.Log().find("Подготовка заявок"), std::string::npos) << f.Log();
    // The question came only because the exchange ended well; Cancel keeps the
    // order the user had.
    std::vector<std::string> boxes;
    for (const TScriptedPort::TBox& box : f.Port().Boxes()) boxes.push_back(box.text);
    EXPECT_EQ(boxes, std::vector<std::string>{"Начать новый заказ ?"});
    // Cancel on the new-order question keeps the empty order that was open.
    EXPECT_EQ(dm.CurrentOrder(), open);
}

}  // namespace
