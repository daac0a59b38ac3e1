// The order dialogs over a demo data folder: the unsent orders listed,
// opened, copied and deleted; the comment; the archive window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "OrderTestSupport.h"
#include "common/IniFile.h"
#include "store/OrderFiles.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/ui/ModalHelper.h"
#include "ui/common/NumberText.h"
#include "ui/export/ExportTable.h"
#include "ui/grid/DataSetTableModel.h"
#include "ui/grid/GridFindDialog.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/orders/ArhivForm.h"
#include "ui/orders/CommentsForm.h"
#include "ui/orders/OrderDialogs.h"
#include "ui/orders/SelectClientForm.h"
#include "ui/report/ReportPreview.h"

namespace fs = std::filesystem;
using namespace order_test;

namespace {

// Fixture shared by the order-dialog tests and, through the ArchiveWindow subclass, the archive
// tests: a store folder built from DemoInstallation(60), the data module created over it, and
// three helpers that read or set the order list's top-level items.
class OrderDialogs : public ::testing::Test {
protected:
    TStoreFixture store{DemoInstallation(60)};
    // Members initialize in declaration order, so store is fully constructed before Create is
    // called on it; moving this line above store would call Create on an unbuilt fixture.
    TDM& dm = store.Create();

    // Collects one column's text from every top-level item in list order, so whole columns
    // (numbers, sums) can be compared at once.
    QStringList Column(const TOpenOrderForm& form, int column) {
        QStringList texts;
        for (int i = 0; i < form.ListView->topLevelItemCount(); ++i)
            texts << form.ListView->topLevelItem(i)->text(column);
        return texts;
    }
    // Linear search of column 0 for the order number; returns -1 when it is not listed, which
    // callers guard with ASSERT_GE before using the row.
    int Row(const TOpenOrderForm& form, const std::string& number) {
        for (int i = 0; i < form.ListView->topLevelItemCount(); ++i)
            if (form.ListView->topLevelItem(i)->text(0).toStdString() == number) return i;
        return -1;
    }
    // Clearing first leaves exactly one item selected, as after a user click; the row must be in
    // range, since topLevelItem gives null for a bad index and the calls after it would
    // dereference it.
    void Select(TOpenOrderForm& form, int row) {
        form.ListView->clearSelection();
        form.ListView->setCurrentItem(form.ListView->topLevelItem(row));
        form.ListView->topLevelItem(row)->setSelected(true);
    }
};

}  // namespace

// Two orders for two clients: the first for the current client, the second after switching to
// client 2, so the list has to show each order's own client.
TEST_F(OrderDialogs, ListsTheUnsentOrdersWithClientSumAndLines) {
    const std::string first = MakeOrder(dm, {{2, 1}, {5, 3}, {9, 2}});
    dm.SetCurrentClient(2);
    const std::string second = MakeOrder(dm, {{4, 2}});
    // OrderSum opens and closes the order, so it runs before the form is built and leaves no order
    // open for the first-listed selection checked below.
    const double firstSum = OrderSum(dm, first);

    TOpenOrderForm form(dm, TOpenOrderMode::Open);
    EXPECT_EQ(form.windowTitle(), "Открытие заказа");
    EXPECT_TRUE(form.btnCopy->isVisibleTo(&form));
    // The list order of the two orders is not assumed: Row finds the first, and 1 - row is the
    // other (row 0 gives 1, row 1 gives 0).
    ASSERT_EQ(form.ListView->topLevelItemCount(), 2);
    const int row = Row(form, first);
    ASSERT_GE(row, 0);
    const QTreeWidgetItem* item = form.ListView->topLevelItem(row);
    EXPECT_EQ(item->text(TOpenOrderForm::colClient), "Основной клиент");
    EXPECT_EQ(item->text(TOpenOrderForm::colPriceList), "Прайс-лист");
    // The sum is compared as text formatted with two decimals, the same way the form formats it.
    EXPECT_EQ(item->text(TOpenOrderForm::colSum), NumberText(firstSum, 2));
    // Three positions: one per entry of the first order's map (records 2, 5 and 9).
    EXPECT_EQ(item->text(TOpenOrderForm::colPositions), "3");
    // The UserRole value is 1 here and 0 in the next test, where the order's client id names no
    // client.
    EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), 1);
    // The date column must parse in exactly the dd.MM.yyyy hh:mm format, not just be non-empty.
    EXPECT_TRUE(QDateTime::fromString(item->text(TOpenOrderForm::colDate), "dd.MM.yyyy hh:mm").isValid());
    EXPECT_EQ(form.ListView->topLevelItem(1 - row)->text(TOpenOrderForm::colClient), "ООО «Ромашка»");

    // No order open: the first listed is selected, its lines are shown.
    EXPECT_EQ(form.SelectedOrder(), form.ListView->topLevelItem(0)->text(0).toStdString());
    // The lines grid follows the selection: three rows for the first order, one for the second.
    Select(form, row);
    EXPECT_EQ(form.dbgOrder->model()->rowCount(), 3);
    Select(form, 1 - row);
    EXPECT_EQ(form.dbgOrder->model()->rowCount(), 1);
    EXPECT_TRUE(form.btnOk->isEnabled());

    // With an order open, that one is selected.
    dm.OpenOrder(second, 0);
    // Send mode takes the open order as the selection, changes the title and hides the copy
    // button.
    TOpenOrderForm again(dm, TOpenOrderMode::Send);
    EXPECT_EQ(again.SelectedOrder(), second);
    EXPECT_EQ(again.windowTitle(), "Отправка заказов");
    EXPECT_FALSE(again.btnCopy->isVisibleTo(&again));
}

// Client id 99 matches none of the demo's clients, so the client column stays empty while the
// order is still listed.
TEST_F(OrderDialogs, AnOrderWhoseClientIsGoneStillLists) {
    const std::string number = MakeOrder(dm, {{2, 1}, {3, 1}});
    OrderFiles::WriteClientId(dm.OrderSettingsFile(number), 99);
    TOpenOrderForm form(dm, TOpenOrderMode::Open);
    ASSERT_EQ(form.ListView->topLevelItemCount(), 1);
    const QTreeWidgetItem* item = form.ListView->topLevelItem(0);
    EXPECT_EQ(item->text(TOpenOrderForm::colNumber).toStdString(), number);
    EXPECT_EQ(item->text(TOpenOrderForm::colClient), "");
    EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), 0);
    // Read with the supplier's common key, it still shows its lines.
    EXPECT_EQ(item->text(TOpenOrderForm::colPositions), "2");
    // Listing an order with an unknown client leaves its files in place.
    EXPECT_TRUE(dm.OrderExists(number));
}

// Each TWhenModal runs its handler on the dialog that ChooseOrder opens; the braces end one
// watcher before the next call sets up another.
TEST_F(OrderDialogs, OkReturnsTheSelectedOrderAndCancelNothing) {
    const std::string number = MakeOrder(dm, {{3, 1}});
    {
        TWhenModal<TOpenOrderForm> ok([](TOpenOrderForm& f) { f.btnOk->click(); });
        EXPECT_EQ(ChooseOrder(dm, nullptr), number);
    }
    {
        TWhenModal<TOpenOrderForm> cancel([](TOpenOrderForm& f) { f.btnCancel->click(); });
        // Cancel yields an empty number, not the selected one.
        EXPECT_EQ(ChooseOrder(dm, nullptr), "");
    }
    // Double click on the selected item.
    TWhenModal<TOpenOrderForm> twice([](TOpenOrderForm& f) {
        QTreeWidgetItem* item = f.ListView->topLevelItem(0);
        // The signal is emitted directly, so no item geometry or mouse event is needed to reach
        // the double-click handler.
        emit f.ListView->itemDoubleClicked(item, 0);
    });
    EXPECT_EQ(ChooseOrder(dm, nullptr), number);
}

// Copy puts the order under a new number for the client picked in TSelectClientForm, and the copy
// is priced with that client's markup.
TEST_F(OrderDialogs, CopyGoesToTheChosenClientUnderANewNumber) {
    const std::string number = MakeOrder(dm, {{2, 1}, {6, 2}});
    TOpenOrderForm form(dm, TOpenOrderMode::Open);
    ASSERT_EQ(form.ListView->topLevelItemCount(), 1);
    Select(form, 0);
    TWhenModal<TSelectClientForm> pick([](TSelectClientForm& f) {
        // The order's client comes preselected.
        EXPECT_EQ(f.ChosenId(), 1);
        // Three entries: every demo client is offered, including the order's own.
        EXPECT_EQ(f.cbClients->count(), 3);
        f.cbClients->setCurrentIndex(f.cbClients->findText("ООО «Ромашка»"));
        f.btnOk->click();
    });
    // Insert in the list starts the same copy as the copy button used further down.
    QTest::keyClick(form.ListView, Qt::Key_Insert);
    EXPECT_EQ(pick.Seen(), 1);
    ASSERT_EQ(form.ListView->topLevelItemCount(), 2);
    const QStringList numbers = Column(form, 0);
    EXPECT_TRUE(numbers.contains(QString::fromStdString(number)));
    // The copy is whichever row does not hold the original number: original at index 0 gives copy
    // row 1, otherwise 0.
    const int copyRow = numbers.indexOf(QString::fromStdString(number)) == 0 ? 1 : 0;
    const std::string copy = numbers[copyRow].toStdString();
    EXPECT_EQ(dm.OrderClientId(copy), 2);
    EXPECT_EQ(form.ListView->topLevelItem(copyRow)->text(TOpenOrderForm::colClient), "ООО «Ромашка»");
    EXPECT_EQ(form.ListView->topLevelItem(copyRow)->text(TOpenOrderForm::colPositions), "2");
    // The second client's markup of 10 % shows in the copy's sum.
    const double original = Column(form, TOpenOrderForm::colSum)[1 - copyRow].toDouble();
    // With the 10 % markup an original of 100.00 gives 110.00 for the copy; the 0.05 margin
    // absorbs rounding to two decimals.
    EXPECT_NEAR(Column(form, TOpenOrderForm::colSum)[copyRow].toDouble(), original * 1.1, 0.05);

    // Cancel in the client dialog copies nothing, and the list is filled again.
    Select(form, 0);
    // After the cancel the list is rebuilt but still has two rows, and the orders folder still
    // holds exactly two orders.
    TWhenModal<TSelectClientForm> cancel([](TSelectClientForm& f) { f.btnCancel->click(); });
    form.btnCopy->click();
    EXPECT_EQ(cancel.Seen(), 1);
    EXPECT_EQ(form.ListView->topLevelItemCount(), 2);
    EXPECT_EQ(OrderFiles::List(dm.DataFile("orders")).size(), 2u);
}

// Client 3 has no access to the order's price list, so the copy is refused with a message box and
// the list keeps its single order.
TEST_F(OrderDialogs, CopyToAClientWithoutThePriceListIsRefusedAndTheDialogStays) {
    MakeOrder(dm, {{2, 1}});
    TOpenOrderForm form(dm, TOpenOrderMode::Open);
    Select(form, 0);
    TWhenModal<TSelectClientForm> pick([](TSelectClientForm& f) {
        // findData looks the client up by the id stored as item data rather than by its name.
        f.cbClients->setCurrentIndex(f.cbClients->findData(3));
        f.btnOk->click();
    });
    form.btnCopy->click();
    ASSERT_FALSE(store.Port().Boxes().empty());
    EXPECT_EQ(store.Port().Boxes().back().text, "У нового клиента нет доступа к данному прайс-листу");
    EXPECT_EQ(form.ListView->topLevelItemCount(), 1);
}

TEST_F(OrderDialogs, DeleteAsksAndSelectsTheItemAtTheSamePlace) {
    // Three orders of one line each (records 2, 3 and 4), giving three rows to delete from the
    // end, the front and the middle.
    for (int i = 0; i < 3; ++i) MakeOrder(dm, {{2 + i, 1}});
    TOpenOrderForm form(dm, TOpenOrderMode::Open);
    ASSERT_EQ(form.ListView->topLevelItemCount(), 3);
    const QStringList before = Column(form, 0);

    // Cancel keeps it.
    Select(form, 2);
    // The scripted port returns the preset answer to the next box, so Cancel here means the
    // confirmation is refused.
    store.Port().Answer(MsgBox::IdCancel);
    QTest::keyClick(form.ListView, Qt::Key_Delete);
    EXPECT_EQ(form.ListView->topLevelItemCount(), 3);
    ASSERT_FALSE(store.Port().Boxes().empty());
    EXPECT_EQ(store.Port().Boxes().back().text, "Удалить заказ ?");
    // The question comes with a warning icon and OK/Cancel buttons, both checked through the
    // recorded flags.
    EXPECT_EQ(store.Port().Boxes().back().flags, MsgBox::IconWarning | MsgBox::OkCancel);

    // The last one goes: the new last is selected.
    store.Port().Answer(MsgBox::IdOk);
    // Deleting the last row selects the new last row, before[1], rather than leaving nothing
    // selected.
    form.btnDelete->click();
    EXPECT_EQ(Column(form, 0), before.mid(0, 2));
    EXPECT_EQ(form.SelectedOrder(), before[1].toStdString());
    EXPECT_FALSE(dm.OrderExists(before[2].toStdString()));
    // The first one goes: the one after it moves into its place.
    Select(form, 0);
    store.Port().Answer(MsgBox::IdOk);
    form.btnDelete->click();
    // Deleting row 0 moves before[1] into that place and selects it; its single line fills the
    // lines grid.
    EXPECT_EQ(form.SelectedOrder(), before[1].toStdString());
    EXPECT_EQ(form.dbgOrder->model()->rowCount(), 1);
    // The only one goes: nothing is selected and the buttons are off.
    store.Port().Answer(MsgBox::IdOk);
    // With the list emptied, OK, copy and delete are all disabled and no order files remain.
    form.btnDelete->click();
    EXPECT_EQ(form.ListView->topLevelItemCount(), 0);
    EXPECT_FALSE(form.btnOk->isEnabled());
    EXPECT_FALSE(form.btnCopy->isEnabled());
    EXPECT_FALSE(form.btnDelete->isEnabled());
    EXPECT_TRUE(OrderFiles::List(dm.DataFile("orders")).empty());
}

// The open order has to be closed before its files are removed, so CurrentOrder is empty
// afterwards.
TEST_F(OrderDialogs, DeletingTheOpenOrderClosesItFirst) {
    const std::string number = MakeOrder(dm, {{2, 1}});
    dm.OpenOrder(number, 0);
    TOpenOrderForm form(dm, TOpenOrderMode::Open);
    store.Port().Answer(MsgBox::IdOk);
    form.btnDelete->click();
    EXPECT_TRUE(dm.CurrentOrder().empty());
    EXPECT_FALSE(dm.OrderExists(number));
}

// SelectClient shows the dialog only with more than one client, and with a single client returns
// it without asking.
TEST_F(OrderDialogs, SelectClientAsksOnlyWhenThereIsAChoice) {
    int id = 3;
    {
        TWhenModal<TSelectClientForm> ok([](TSelectClientForm& f) {
            EXPECT_EQ(f.windowTitle(), "Выберите владельца нового заказа");
            f.btnOk->click();
        });
        // OK with the preselection unchanged returns true and keeps id 3.
        EXPECT_TRUE(SelectClient(dm, nullptr, id));
        EXPECT_EQ(ok.Seen(), 1);
        EXPECT_EQ(id, 3);
    }
    // A preselection that is not there: the first by name.
    TSelectClientForm form(dm, 77);
    EXPECT_EQ(form.cbClients->currentIndex(), 0);
    EXPECT_EQ(form.cbClients->itemText(0), "ИП Васильев А. П.");

    // One client: chosen without a window.
    dm.SetCurrentClient(1);
    for (int other : {2, 3}) {
        ASSERT_TRUE(dm.hdsClients.Locate("ID", {TFieldValue(static_cast<int64_t>(other))}));
        store.Port().Answer(MsgBox::IdOk);
        dm.hdsClients.Delete();
    }
    id = 55;
    EXPECT_TRUE(SelectClient(dm, nullptr, id));
    // With one client left, SelectClient returns true and overwrites id 55 with that client's id,
    // 1.
    EXPECT_EQ(id, 1);
}

TEST_F(OrderDialogs, CommentEnterPressesOkAndKeepsOneLine) {
    dm.NewOrder(false);
    const fs::path settings = dm.OrderSettingsFile(dm.CurrentOrder());
    {
        TWhenModal<TCommentsForm> type([](TCommentsForm& f) {
            EXPECT_EQ(f.windowTitle(), "Комментарий к заказу");
            // Line breaks of three kinds (CRLF, CR, LF) plus leading and trailing spaces: each
            // break becomes one space and the ends are trimmed, giving the single line checked
            // below.
            f.Memo->setPlainText("  привезти\r\nдо обеда\rпожалуйста\nзаранее ");
            f.Memo->setFocus();
            // Return in the memo accepts the dialog instead of inserting a line break.
            QTest::keyClick(f.Memo, Qt::Key_Return);
        });
        EXPECT_TRUE(EditOrderComments(dm, nullptr));
        EXPECT_EQ(type.Seen(), 1);
    }
    EXPECT_EQ(TIniFile(settings).ReadString("Options", "Comments"),
              "привезти до обеда пожалуйста заранее");
    // Enter in the memo added no line break.
    TCommentsForm form("x");
    // Shown non-modally, so the keypad Enter below can be checked against result() and the memo
    // text directly.
    form.show();
    form.Memo->setFocus();
    QTest::keyClick(form.Memo, Qt::Key_Enter);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Memo->toPlainText(), "x");

    // Cancel keeps the stored comment; the dialog shows it.
    TWhenModal<TCommentsForm> cancel([](TCommentsForm& f) {
        // The dialog opens with the stored comment; the edit made here is thrown away by Cancel,
        // and EditOrderComments returns false.
        EXPECT_EQ(f.Memo->toPlainText(), "привезти до обеда пожалуйста заранее");
        f.Memo->setPlainText("другое");
        f.btnCancel->click();
    });
    EXPECT_FALSE(EditOrderComments(dm, nullptr));
    EXPECT_EQ(TIniFile(settings).ReadString("Options", "Comments"),
              "привезти до обеда пожалуйста заранее");
}

// ---- The archive window ----

namespace {

// Archive fixture: two delivered orders for client 1, with two and three lines, and one for client
// 2; client 1 is current again when each test starts.
class ArchiveWindow : public OrderDialogs {
protected:
    void SetUp() override {
        firstLines = ArchiveOrder(dm, {{2, 1}, {3, 1}});
        secondLines = ArchiveOrder(dm, {{4, 1}, {5, 1}, {6, 2}});
        dm.SetCurrentClient(2);
        ArchiveOrder(dm, {{7, 1}});
        dm.SetCurrentClient(1);
    }
    // The ini file where the archive window saves its size and both grids' layouts, read back in
    // PlacementAndBothLayoutsAreKept.
    fs::path Placement() const { return store.Folder() / "mirvak.ini"; }
    int firstLines = 0;
    int secondLines = 0;
};

// Row count of a grid's model, for the header grid and the lines grid alike.
int Rows(TSearchDBGrid* grid) {
    return grid->model()->rowCount();
}

}  // namespace

TEST_F(ArchiveWindow, HeadersOfTheCurrentClientNewestFirstWithTheirLines) {
    TWhenModal<TArhivForm> look([&](TArhivForm& f) {
        EXPECT_EQ(f.windowTitle(), "Архив");
        // Two headers: only client 1's archived orders appear, though three are stored.
        EXPECT_EQ(Rows(f.dbgArchivH), 2);
        // The newest first: the second order's lines.
        EXPECT_EQ(Rows(f.dbgArchiv), secondLines);
        // Header column 2 is visible here and hidden once the client has NO_VISIBLE set (next
        // test).
        EXPECT_FALSE(f.dbgArchivH->horizontalHeader()->isSectionHidden(2));
        f.dbgArchivH->setCurrentIndex(f.dbgArchivH->model()->index(1, 0));
        EXPECT_EQ(Rows(f.dbgArchiv), firstLines);
        // The lines grid finds by the NAME column.
        EXPECT_EQ(f.dbgArchiv->FindColumnName(), "NAME");
        f.btnClose->click();
    });
    ShowArchive(dm, nullptr, Placement());
    ASSERT_EQ(look.Seen(), 1);

    // Another client: only its own; afterwards the range is gone.
    dm.SetCurrentClient(2);
    TWhenModal<TArhivForm> other([&](TArhivForm& f) {
        EXPECT_EQ(Rows(f.dbgArchivH), 1);
        EXPECT_EQ(Rows(f.dbgArchiv), 1);
        f.reject();
    });
    ShowArchive(dm, nullptr, Placement());
    // After the window closes, walking hdsArchivH counts all three headers, so the per-client
    // restriction is lifted on close.
    int all = 0;
    for (dm.hdsArchivH.First(); !dm.hdsArchivH.Eof(); dm.hdsArchivH.Next()) ++all;
    EXPECT_EQ(all, 3);
}

TEST_F(ArchiveWindow, UnsentEntriesArePurgedAndNoVisibleHidesTheMarkup) {
    // An entry not delivered (a sending that did not finish).
    const std::string number = MakeOrder(dm, {{9, 1}});
    dm.OpenOrder(number, 1);
    dm.ArchivePreparedOrder();
    dm.CloseCurrentOrder(false);
    dm.hdsClients.Edit();
    // NO_VISIBLE on the client record hides header column 2 in the window.
    dm.hdsClients.FieldByName("NO_VISIBLE").SetAsBoolean(true);
    dm.hdsClients.Post();
    TWhenModal<TArhivForm> look([&](TArhivForm& f) {
        EXPECT_EQ(Rows(f.dbgArchivH), 2);
        EXPECT_TRUE(f.dbgArchivH->horizontalHeader()->isSectionHidden(2));
        f.reject();
    });
    ShowArchive(dm, nullptr, Placement());
    EXPECT_EQ(look.Seen(), 1);
}

TEST_F(ArchiveWindow, DeleteAsksAndTakesTheLinesWithIt) {
    TWhenModal<TArhivForm> act([&](TArhivForm& f) {
        // The id of the current header, the newest, which OK deletes.
        const int32_t id = dm.hdsArchivH.FieldByName("ARCHIV_ID").AsInteger();
        store.Port().Answer(MsgBox::IdCancel);
        f.btnDelete->click();
        EXPECT_EQ(Rows(f.dbgArchivH), 2);
        EXPECT_EQ(store.Port().Boxes().back().text, "Удалить данный заказ из архива ?");
        EXPECT_EQ(store.Port().Boxes().back().flags, MsgBox::IconQuestion | MsgBox::OkCancel);
        store.Port().Answer(MsgBox::IdOk);
        f.btnDelete->click();
        EXPECT_EQ(Rows(f.dbgArchivH), 1);
        // After the delete the remaining header, the first order, is current and its lines fill
        // the grid.
        EXPECT_EQ(Rows(f.dbgArchiv), firstLines);
        EXPECT_NE(dm.hdsArchivH.FieldByName("ARCHIV_ID").AsInteger(), id);
        f.reject();
    });
    ShowArchive(dm, nullptr, Placement());
    ASSERT_EQ(act.Seen(), 1);
    // The lines of the deleted header are gone from ARCHIV.
    dm.hdsArchiv.SetMasterSource(nullptr);
    dm.hdsArchiv.First();
    int lines = 0;
    for (; !dm.hdsArchiv.Eof(); dm.hdsArchiv.Next()) ++lines;
    EXPECT_EQ(lines, firstLines + 1);
    dm.hdsArchiv.SetMasterSource(&dm.dsArchivH);
}

TEST_F(ArchiveWindow, LoadBackMakesANewOrderWithTheQuantities) {
    TWhenModal<TArhivForm> load([&](TArhivForm& f) {
        store.Port().Answer(MsgBox::IdOk);
        // The newest header is current when the window opens, so loading it makes a new order with
        // the second order's three lines.
        f.btnLoad->click();
    });
    ShowArchive(dm, nullptr, Placement());
    ASSERT_EQ(load.Seen(), 1);
    const TScriptedPort::TBox& asked = store.Port().Boxes().back();
    EXPECT_EQ(asked.text, "Загрузить данный заказ в текущий прайс-лист ?\rПри этом возможна "
                          "коррекция заказа, если остаток на складе недостаточен.");
    ASSERT_FALSE(dm.CurrentOrder().empty());
    EXPECT_EQ(dm.OrderedLinesTotal(), secondLines);

    // Cancel loads nothing.
    const std::string current = dm.CurrentOrder();
    TWhenModal<TArhivForm> cancel([&](TArhivForm& f) {
        store.Port().Answer(MsgBox::IdCancel);
        f.btnLoad->click();
        // After Cancel the window stays open and the current order is unchanged.
        EXPECT_TRUE(f.isVisible());
        f.reject();
    });
    ShowArchive(dm, nullptr, Placement());
    EXPECT_EQ(dm.CurrentOrder(), current);
}

TEST_F(ArchiveWindow, PrintAndExportTheLines) {
    int previews = 0;
    // Both hooks are swapped in so printing counts previews instead of showing one and export
    // writes to a fixed path without a file dialog; the earlier hooks are put back after the
    // window closes.
    TReportPreviewHook previous = SetReportPreviewHook([&](TReportDocument&) { ++previews; });
    const fs::path target = store.Folder() / "archive.dbf";
    TExportFileChooser chooser = SetExportFileChooser([&](QWidget*) { return target; });
    TWhenModal<TArhivForm> act([&](TArhivForm& f) {
        f.btnPrint->click();
        f.btnExport->click();
        f.reject();
    });
    ShowArchive(dm, nullptr, Placement());
    SetReportPreviewHook(std::move(previous));
    SetExportFileChooser(std::move(chooser));
    EXPECT_EQ(previews, 1);
    ASSERT_TRUE(fs::exists(target));
    // The export reports the number of records written, which is the current header's lines,
    // secondLines.
    EXPECT_EQ(store.Port().Boxes().back().text, "Сохранено записей: " + std::to_string(secondLines));
}

// Size and column widths set in one session are saved even on reject and restored when the window
// opens again.
TEST_F(ArchiveWindow, PlacementAndBothLayoutsAreKept) {
    TWhenModal<TArhivForm> resize([&](TArhivForm& f) {
        f.resize(800, 600);
        f.dbgArchiv->setColumnWidth(1, 300);
        f.dbgArchivH->setColumnWidth(5, 111);
        f.reject();
    });
    ShowArchive(dm, nullptr, Placement());
    TIniFile ini(Placement());
    EXPECT_EQ(ini.ReadInteger("TArhivForm", "Width", 0), 800);
    // The lines grid's layout is stored under its own section, keyed by column name.
    EXPECT_FALSE(ini.ReadString("TArhivForm.dbgArchiv", "NAME").empty());
    TWhenModal<TArhivForm> look([&](TArhivForm& f) {
        EXPECT_EQ(f.width(), 800);
        EXPECT_EQ(f.dbgArchiv->columnWidth(1), 300);
        EXPECT_EQ(f.dbgArchivH->columnWidth(5), 111);
        f.reject();
    });
    ShowArchive(dm, nullptr, Placement());
    EXPECT_EQ(look.Seen(), 1);
}

// ---- Keys while a grid of the dialog has the focus ----

namespace {

// The dialog active, as the window manager makes a new window, with its
// focus where it put it.
void Activate(QDialog& dialog) {
    // Waits up to a second for any widget to take the focus; the result is ignored so a missing
    // focus shows in the later checks rather than here.
    dialog.activateWindow();
    (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 1000);
}

// Rejects the dialog when it is still up a second later: a key that did not
// reach it fails the test instead of hanging it.
void RejectIfStillUp(QDialog& dialog, bool& stuck) {
    // The dialog as context object drops the call if the dialog is destroyed first; otherwise a
    // dialog still up after one second marks stuck and is rejected.
    QTimer::singleShot(1000, &dialog, [&dialog, &stuck] {
        if (!dialog.isVisible()) return;
        stuck = true;
        dialog.reject();
    });
}

}  // namespace

// Esc pressed where the window manager put the focus, which should be a grid, still has to close
// the archive rather than stop in the grid.
TEST_F(ArchiveWindow, EscInItsGridClosesTheArchive) {
    bool stuck = false;
    bool inGrid = false;
    TWhenModal<TArhivForm> esc([&](TArhivForm& f) {
        RejectIfStillUp(f, stuck);
        Activate(f);
        QWidget* focused = QApplication::focusWidget();
        inGrid = qobject_cast<TSearchDBGrid*>(focused) != nullptr;
        // Falls back to the dialog when nothing has focus, so the key is still sent and inGrid
        // reports the missing focus.
        QTest::keyClick(focused != nullptr ? focused : &f, Qt::Key_Escape);
    });
    ShowArchive(dm, nullptr, Placement());
    ASSERT_EQ(esc.Seen(), 1);
    EXPECT_TRUE(inGrid);
    EXPECT_FALSE(stuck);
}

// Ctrl+F in an archive grid opens the shared find dialog over the archive, not over the main
// window.
TEST_F(ArchiveWindow, CtrlFOpensTheFindDialogOverTheArchiveItself) {
    bool stuck = false;
    TWhenModal<TArhivForm> find([&](TArhivForm& f) {
        RejectIfStillUp(f, stuck);
        Activate(f);
        QWidget* grid = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<TSearchDBGrid*>(grid), nullptr);
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        // Existing gives the find dialog only if Ctrl+F created it, so null means the key did not
        // reach the grid.
        TGridFindDialog* dialog = TGridFindDialog::Existing();
        ASSERT_NE(dialog, nullptr);
        // Its parent is the modal window, so it takes input there.
        EXPECT_EQ(dialog->window()->parentWidget(), &f);
        EXPECT_TRUE(dialog->isVisible());
        dialog->close();
        f.reject();
    });
    ShowArchive(dm, nullptr, Placement());
    EXPECT_EQ(find.Seen(), 1);
}

// Return in the lines grid accepts the dialog, so ChooseOrder returns the selected order's number.
TEST_F(OrderDialogs, EnterInTheLinesGridPressesOk) {
    const std::string number = MakeOrder(dm, {{3, 1}});
    bool stuck = false;
    TWhenModal<TOpenOrderForm> enter([&](TOpenOrderForm& f) {
        RejectIfStillUp(f, stuck);
        Activate(f);
        // A click on a visible cell of the lines gives that grid the focus.
        const QRect cell = f.dbgOrder->visualRect(f.dbgOrder->model()->index(0, 1));
        // A real mouse click on the cell's centre moves the focus into the lines grid, which the
        // next assertion requires before Return is pressed.
        QTest::mouseClick(f.dbgOrder->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ASSERT_EQ(QApplication::focusWidget(), f.dbgOrder);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(ChooseOrder(dm, nullptr), number);
    EXPECT_FALSE(stuck);
}
