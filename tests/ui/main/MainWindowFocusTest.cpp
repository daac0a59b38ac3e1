// Where the keyboard is when an order opens: the price grid takes the focus,
// so digits typed next land in the "Заказ" column of the current row; the
// toolbar never holds the keyboard, so Space cannot start an exchange.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include "store/DModule.h"
#include "tests/ui/ModalHelper.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/orders/OpenOrderForm.h"

namespace {

// The text the current row's "Заказ" cell shows.
QString ShownQuantity(TSearchDBGrid& grid) {
    const QModelIndex cell = grid.model()->index(grid.currentIndex().row(), grid.FindColumn("ORDER"));
    return grid.model()->data(cell, Qt::DisplayRole).toString();
}

// Types the digits into whatever has the keyboard focus.
void TypeIntoFocus(const QString& digits) {
    for (const QChar digit : digits) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, digit.toLatin1());
    }
}

}  // namespace

TEST(MainWindowFocus, DigitsAfterTheNewOrderQuestionGoIntoTheOrderColumn) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    ASSERT_TRUE(f.DM().hdsOrder.Active());
    EXPECT_EQ(QApplication::focusWidget(), form.Grid());
    TypeIntoFocus(QStringLiteral("37"));
    EXPECT_EQ(ShownQuantity(*form.Grid()), QStringLiteral("37"));
}

TEST(MainWindowFocus, AnUnsentOrderChosenAtStartTakesTheDigits) {
    TMainWindowFixture f;
    // An order with one line (the dialog tidies empty ones away).
    f.DM().NewOrder(false);
    f.DM().hdsOrder.Edit();
    f.DM().hdsOrder.FieldByName("ORDER").SetAsInteger(f.DM().hdsOrder.FieldByName("BOX").AsInteger());
    f.DM().hdsOrder.Post();
    f.DM().CloseCurrentOrder(false);
    f.Port().Answer(MsgBox::IdOk);  // "Найдено неотправленных заказов: 1. Открыть их ?"
    TWhenModal<TOpenOrderForm> choose([](TOpenOrderForm& dialog) {
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    TMainForm& form = f.Open();
    ASSERT_EQ(choose.Seen(), 1);
    ASSERT_TRUE(f.DM().hdsOrder.Active());
    // The window manager gives the window back its activation when the
    // dialog goes; the window's own focus was set meanwhile.
    form.activateWindow();
    (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 1000);
    EXPECT_EQ(QApplication::focusWidget(), form.Grid());
    TypeIntoFocus(QStringLiteral("5"));
    EXPECT_EQ(ShownQuantity(*form.Grid()), QStringLiteral("5"));
}

TEST(MainWindowFocus, AClickOnTheToolbarLeavesTheKeyboardInTheGrid) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    auto* receive = f.Child<QToolButton>("btnReceive");
    ASSERT_NE(receive, nullptr);
    QTest::mouseClick(receive, Qt::LeftButton);
    ASSERT_EQ(f.Exchanges().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), form.Grid());
    // Space and Enter belong to the grid: no second exchange.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f.Exchanges().size(), 1u);
}
