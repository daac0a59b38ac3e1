// Pictures of the exchange windows and the order dialogs as they show with
// demo data, saved as PNGs in the build folder's "screenshots" folder for a
// look by eye; the test checks only that each picture was made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>

#include "tests/store/StoreTestSupport.h"
#include "tests/ui/orders/OrderTestSupport.h"
#include "ui/exchange/ExchActionsForm.h"
#include "ui/exchange/ExchResultForm.h"
#include "ui/exchange/ExchangeForm.h"
#include "ui/orders/ArhivForm.h"
#include "ui/orders/CommentsForm.h"
#include "ui/orders/OpenOrderForm.h"
#include "ui/orders/SelectClientForm.h"

namespace {

// Shows the window and runs pending events so it is laid out and painted before the grab, then
// saves it as "<name>.png" under the build folder's screenshots folder, creating that folder if
// needed, and hides the window again so the next picture shows only its own window.
void Shoot(QWidget& window, const char* name) {
    window.show();
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(MIRVAK_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    const QString file = folder + "/" + name + ".png";
    // An older picture is removed first, so the exists check below can pass only for a file saved
    // by this call.
    QFile::remove(file);
    EXPECT_TRUE(window.grab().save(file)) << name;
    EXPECT_TRUE(QFile::exists(file)) << name;
    window.hide();
}

}  // namespace

TEST(WindowScreenshots, ExchangeWindows) {
    // The seven flags go to the form exactly as listed; the picture shows whatever set of actions
    // they enable.
    TExchActionsForm actions({true, true, true, true, false, false, true});
    Shoot(actions, "exchange-actions");

    // Each setter fills one part of the window (caption, status, progress, last error, retry
    // line), so the picture shows all of them at once.
    TExchangeForm exchange;
    exchange.SetCaption("Обмен данными (попытка 2)");
    exchange.SetStatus("Получение прайс-листа price.zip");
    exchange.SetProgressBar(42);
    exchange.SetLastError("Не удалось соединиться с сервером\rКод ошибки: 28");
    exchange.ShowRetry(true);
    exchange.SetRetryText("Повторная попытка через 27 секунд");
    Shoot(exchange, "exchange-window");

    TExchResultForm result({"Получен прайс-лист price", "Получен файл изображений images1.zip",
                            "Загружены описания", "Отправлен заказ 0001-0003"},
                           true, "in");
    Shoot(result, "exchange-result");
}

TEST(WindowScreenshots, OrderDialogs) {
    // Two open orders, the second after switching the current client to 2, and two archived orders
    // give the open, send and archive dialogs rows to list.
    TStoreFixture store{DemoInstallation(80)};
    TDM& dm = store.Create();
    order_test::MakeOrder(dm, {{2, 1}, {5, 3}, {9, 2}, {11, 1}});
    dm.SetCurrentClient(2);
    order_test::MakeOrder(dm, {{4, 2}, {6, 1}});
    order_test::ArchiveOrder(dm, {{3, 1}, {8, 2}, {12, 1}});
    order_test::ArchiveOrder(dm, {{7, 4}});

    {
        // Each dialog lives in its own block, so it is destroyed before the next one is built on
        // the same data module.
        TOpenOrderForm open(dm, TOpenOrderMode::Open);
        Shoot(open, "order-open");
    }
    {
        TOpenOrderForm send(dm, TOpenOrderMode::Send);
        Shoot(send, "order-send");
    }
    TSelectClientForm select(dm, 2);
    Shoot(select, "order-select-client");
    TCommentsForm comments("Доставка после 14:00, въезд со двора");
    Shoot(comments, "order-comment");

    // The archive range set here is cleared once the archive dialog's block has ended, so it does
    // not carry over past the picture.
    dm.PurgeUnsentArchive();
    dm.SetArchiveRange(0);
    {
        TArhivForm archive(dm, {});
        Shoot(archive, "order-archive");
    }
    dm.ClearArchiveRange();
}
