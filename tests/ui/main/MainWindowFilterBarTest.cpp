// The filter bar: the mask edit, the record filter combo, Esc, and the
// price-list combo.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "common/FileHelpers.h"
#include "common/RussianPlural.h"
#include "store/DModule.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "ui/main/MainForm.h"
#include "ui/main/StatusPanels.h"

namespace {

int RowCount(TDM& dm) {
    return dm.RecordCountTotal();
}

// A mask that hits some but not all demo rows: the first letters of the
// first row's name.
QString SomeMask(TDM& dm) {
    dm.hdsOrder.First();
    const QString name = QString::fromStdString(dm.hdsOrder.FieldByName("NAME").AsString()).trimmed();
    return name.left(4);
}

// The built-in filters only (the demo supplier's replace 1 and 2).
void RemoveSupplierFilters(TDM& dm) {
    while (!dm.hdsFilters.IsEmpty()) {
        dm.hdsFilters.First();
        dm.hdsFilters.Delete();
    }
}

}  // namespace

TEST(MainWindowFilterBar, MaskTypedUnderAllRecordsFiltersByNameAtEachKey) {
    TMainWindowFixture f;
    RemoveSupplierFilters(f.DM());
    f.Port().Answer(MsgBox::IdOk);
    f.Open();
    auto* filter = f.Child<QComboBox>("cbFilter");
    auto* mask = f.Child<QLineEdit>("edtFilterMask");
    ASSERT_EQ(filter->currentIndex(), 0);
    const int all = RowCount(f.DM());
    ASSERT_GT(all, 0);
    const QString text = SomeMask(f.DM());
    mask->setFocus();
    TypeText(mask, text);
    EXPECT_EQ(filter->currentIndex(), 2);
    const int filtered = RowCount(f.DM());
    EXPECT_GT(filtered, 0);
    EXPECT_LT(filtered, all);
    EXPECT_EQ(f.Child<QLabel>("lblRecordCount")->text(), QString::fromStdString(CountOf(filtered, "позиция", "позиции", "позиций")));

    // Each shorter mask filters again; deleting it to nothing keeps the last.
    QTest::keyClick(mask, Qt::Key_Backspace);
    const int wider = RowCount(f.DM());
    EXPECT_GE(wider, filtered);
    mask->selectAll();
    QTest::keyClick(mask, Qt::Key_Delete);
    EXPECT_TRUE(mask->text().isEmpty());
    EXPECT_EQ(RowCount(f.DM()), wider);
    EXPECT_EQ(filter->currentIndex(), 2);
}

TEST(MainWindowFilterBar, EscapeKeepsTheFilterInForce) {
    TMainWindowFixture f;
    RemoveSupplierFilters(f.DM());
    f.Port().Answer(MsgBox::IdOk);
    f.Open();
    auto* filter = f.Child<QComboBox>("cbFilter");
    auto* mask = f.Child<QLineEdit>("edtFilterMask");
    QWidget* grid = f.Form().GridWidget();
    const QString text = SomeMask(f.DM());
    mask->setFocus();
    TypeText(mask, text);
    const int filtered = RowCount(f.DM());

    // Esc in the mask edit: the edit empties, the grid takes the focus, the rows stay.
    QTest::keyClick(mask, Qt::Key_Escape);
    EXPECT_TRUE(mask->text().isEmpty());
    EXPECT_TRUE(grid->hasFocus() || QApplication::focusWidget() == nullptr ||
                grid->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(RowCount(f.DM()), filtered);
    EXPECT_EQ(filter->currentIndex(), 2);

    // Esc in the grid: the list keeps naming the filter the rows are shown with.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(filter->currentIndex(), 2);
    EXPECT_EQ(RowCount(f.DM()), filtered);

    // Only a choice re-filters: F3 shows everything again.
    f.Action("actFilterAll")->trigger();
    EXPECT_GT(RowCount(f.DM()), filtered);
}

TEST(MainWindowFilterBar, ANewOrderShowsAllRecordsInTheBar) {
    TMainWindowFixture f;
    RemoveSupplierFilters(f.DM());
    f.Port().Answer(MsgBox::IdOk);
    f.Open();
    auto* filter = f.Child<QComboBox>("cbFilter");
    auto* mask = f.Child<QLineEdit>("edtFilterMask");
    const int all = RowCount(f.DM());
    mask->setFocus();
    TypeText(mask, SomeMask(f.DM()));
    ASSERT_EQ(filter->currentIndex(), 2);
    ASSERT_LT(RowCount(f.DM()), all);

    // The new order shows every row, and the bar says so.
    f.Action("actNewOrder")->trigger();
    EXPECT_EQ(RowCount(f.DM()), all);
    EXPECT_EQ(filter->currentIndex(), 0);
    EXPECT_TRUE(mask->text().isEmpty());

    // The filter keys move the list along; the name filter keeps the typed text.
    f.Action("actFilterOrder")->trigger();
    EXPECT_EQ(filter->currentIndex(), 1);
    QTest::keyClicks(mask, QStringLiteral("a"));
    f.Action("actFilterName")->trigger();
    EXPECT_EQ(filter->currentIndex(), 2);
    EXPECT_EQ(mask->text(), QStringLiteral("a"));
}

TEST(MainWindowFilterBar, EnterInTheMaskGivesTheGridTheFocus) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    f.Open();
    auto* mask = f.Child<QLineEdit>("edtFilterMask");
    f.Form().activateWindow();
    mask->setFocus();
    QTest::keyClicks(mask, QStringLiteral("a"));
    QTest::keyClick(mask, Qt::Key_Return);
    EXPECT_EQ(mask->text(), QStringLiteral("a"));
    EXPECT_FALSE(mask->hasFocus());
}

TEST(MainWindowFilterBar, ChoosingAnotherPriceListClosesTheOrderWithoutAQuestion) {
    TMainWindowFixture f;
    TDM& dm = f.DM();
    ASSERT_TRUE(CopyFileTo(dm.PriceFile(), f.Folder() / "price2.dbf", true, true));
    dm.hdsClients.Edit();
    dm.hdsClients.FieldByName("PRICENAMES").SetAsString("price=Основной,\"price2=Второй прайс-лист\"");
    dm.hdsClients.Post();
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    auto* prices = f.Child<QComboBox>("cbPriceLists");
    ASSERT_EQ(prices->count(), 2);
    EXPECT_EQ(prices->itemText(1), QStringLiteral("Второй прайс-лист"));
    EXPECT_EQ(prices->currentIndex(), 0);
    // An order with a quantity, which a closing question would ask about.
    dm.hdsOrder.First();
    dm.hdsOrder.Edit();
    dm.hdsOrder.FieldByName("ORDER").SetAsInteger(dm.hdsOrder.FieldByName("BOX").AsInteger());
    dm.hdsOrder.Post();
    const std::string order = dm.CurrentOrder();
    f.Port().Clear();

    prices->setCurrentIndex(1);
    emit prices->activated(1);
    EXPECT_TRUE(f.Port().Boxes().empty());
    EXPECT_FALSE(dm.hdsOrder.Active());
    EXPECT_TRUE(dm.OrderExists(order));
    EXPECT_EQ(dm.hdsClients.FieldByName("PRICE_NAME").AsString(), "price2");
    form.UpdateActions();
    EXPECT_FALSE(form.Action("actPrintOrder")->isEnabled());

    // Choosing the same list again changes nothing.
    emit prices->activated(1);
    EXPECT_TRUE(f.Port().Boxes().empty());
}

TEST(MainWindowFilterBar, TheClientComboMakesTheChosenClientCurrent) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdCancel);
    TMainForm& form = f.Open();
    auto* clients = f.Child<QComboBox>("cbClients");
    ASSERT_EQ(clients->count(), 3);
    const int vasiliev = clients->findData(3);
    ASSERT_GE(vasiliev, 0);
    clients->setCurrentIndex(vasiliev);
    emit clients->activated(vasiliev);
    EXPECT_EQ(f.DM().hdsClients.FieldByName("ID").AsInteger(), 3);
    // Markup -5, deferral 30, retail 25.
    EXPECT_EQ(form.Status()->Text(1), QStringLiteral("Скидка: 5%"));
    EXPECT_EQ(form.Status()->Text(2), QStringLiteral("Отсрочка: 30"));
    EXPECT_EQ(form.Status()->Text(3), QStringLiteral("Розн. наценка: 25%"));
    auto* prices = f.Child<QComboBox>("cbPriceLists");
    ASSERT_EQ(prices->count(), 1);
    EXPECT_EQ(prices->itemText(0), QStringLiteral("Прайс-лист для постоянных клиентов"));
}

TEST(MainWindowFilterBar, EntryNIsFilterNWhateverIdsTheSupplierShips) {
    // The demo supplier ships IDs 4 ("По артикулу") and 5 ("По стране"); the
    // numbers it leaves out keep the program's own names.
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdCancel);
    f.Open();
    auto* filter = f.Child<QComboBox>("cbFilter");
    QStringList names;
    for (int i = 0; i < filter->count(); ++i) names << filter->itemText(i);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Все записи"), QStringLiteral("Заказ"),
                                  QStringLiteral("По наименованию"), QStringLiteral("По коду"),
                                  QStringLiteral("По артикулу"), QStringLiteral("По стране")}));
    EXPECT_EQ(filter->currentIndex(), 0);
}
