// The price grid inside the main window: typed quantities and the totals,
// title clicks, the column layout kept in the program's INI file, cell colours.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

#include "common/IniFile.h"
#include "store/DModule.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "ui/common/DesignSize.h"
#include "ui/grid/DataSetTableModel.h"
#include "ui/grid/DesignColumns.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/main/StatusPanels.h"

namespace {

// Clicks the middle of the field's title at its current on-screen position.
// sectionViewportPosition accounts for moved or scrolled sections. The assertion stops the click
// if the field has no column.
void ClickTitle(TSearchDBGrid& grid, const char* field) {
    const int column = grid.FindColumn(field);
    ASSERT_GE(column, 0) << field;
    QHeaderView* titles = grid.horizontalHeader();
    const int x = titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2;
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, titles->height() / 2));
}

}  // namespace

TEST(MainWindowGrid, TypedQuantityPostsAndTheTotalsFollow) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    TDM& dm = f.DM();
    TSearchDBGrid& grid = *form.Grid();
    // A row sold by the piece, so that any quantity is a whole box.
    dm.hdsOrder.First();
    // Stops at the first row with BOX equal to 1 or with BOX_MULT off, per the test's comment a
    // row where any typed quantity is accepted as it stands.
    while (!dm.hdsOrder.Eof() && dm.hdsOrder.FieldByName("BOX").AsInteger() != 1 &&
           dm.hdsOrder.FieldByName("BOX_MULT").AsBoolean())
        dm.hdsOrder.Next();
    ASSERT_FALSE(dm.hdsOrder.Eof());
    grid.setFocus();
    // The three digit keys build the quantity 125 in the current row. That row is then the only
    // ordered line, and status panel 4 must show a sum that is not zero.
    for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_5}) QTest::keyClick(&grid, key);
    EXPECT_EQ(dm.hdsOrder.FieldByName("ORDER").AsInteger(), 125);
    EXPECT_EQ(dm.OrderedLinesTotal(), 1);
    EXPECT_EQ(form.Status()->Text(5), QStringLiteral("Позиций: 1"));
    EXPECT_TRUE(form.Status()->Text(4).startsWith(QStringLiteral("Сумма: ")));
    EXPECT_NE(form.Status()->Text(4), QStringLiteral("Сумма: 0,00 р."));
    // The limit of the ORDER field: a seventh digit is refused.
    dm.hdsOrder.Edit();
    // Clears the quantity and moves off the row and back, so the seven nines start from an empty
    // value. The seventh digit is refused and the value stays at six nines.
    dm.hdsOrder.FieldByName("ORDER").SetAsInteger(0);
    dm.hdsOrder.Post();
    dm.hdsOrder.Next();
    dm.hdsOrder.Prior();
    for (int i = 0; i < 7; ++i) QTest::keyClick(&grid, Qt::Key_9);
    EXPECT_EQ(dm.hdsOrder.FieldByName("ORDER").AsInteger(), 999999);
}

TEST(MainWindowGrid, TitleClicksSortByNameOrCountryOnly) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    TSearchDBGrid& grid = *form.Grid();
    TDM& dm = f.DM();
    ASSERT_EQ(dm.hdsOrder.IndexName(), "NAME");
    ClickTitle(grid, "COUNTRY");
    EXPECT_EQ(dm.hdsOrder.IndexName(), "COUNTRY");
    EXPECT_EQ(grid.FindColumnName(), "COUNTRY");
    dm.hdsOrder.First();
    const std::string first = dm.hdsOrder.FieldByName("COUNTRY").AsString();
    dm.hdsOrder.Last();
    EXPECT_LE(first, dm.hdsOrder.FieldByName("COUNTRY").AsString());
    // PRICE_FOR is not a sorting title, so both the index and the search column stay on COUNTRY.
    ClickTitle(grid, "PRICE_FOR");
    EXPECT_EQ(dm.hdsOrder.IndexName(), "COUNTRY");
    EXPECT_EQ(grid.FindColumnName(), "COUNTRY");
    ClickTitle(grid, "NAME");
    EXPECT_EQ(dm.hdsOrder.IndexName(), "NAME");
    EXPECT_EQ(grid.FindColumnName(), "NAME");
}

TEST(MainWindowGrid, ColumnLayoutIsKeptInTheProgramsIniFile) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    TSearchDBGrid& grid = *form.Grid();
    QHeaderView* titles = grid.horizontalHeader();
    const int order = grid.FindColumn("ORDER");
    // Moves ORDER to the first visual position and widens NAME, so both changes should be saved
    // when the window closes.
    titles->moveSection(titles->visualIndex(order), 0);
    grid.setColumnWidth(grid.FindColumn("NAME"), 300);
    // ORDER keeps its declared width, grown with the font like the window.
    const int orderWidth = DesignWidth(form, 55);
    EXPECT_EQ(grid.columnWidth(order), orderWidth);
    const std::filesystem::path ini = form.PlacementFile();
    f.CloseWindow();
    {
        TIniFile file(ini);
        // Each field's entry under TMainForm.Grid reads "position,width". The NAME check drops the
        // first character, which assumes a one-digit position.
        EXPECT_EQ(file.ReadString("TMainForm.Grid", "ORDER"), "0," + std::to_string(orderWidth));
        EXPECT_EQ(file.ReadString("TMainForm.Grid", "NAME").substr(1), ",300");
        // A hand-edited value: the position stays, the width is taken.
        file.WriteString("TMainForm.Grid", "ARTICLE", "x,50");
    }
    f.Port().Answer(MsgBox::IdCancel);
    TMainForm& again = f.Open();
    TSearchDBGrid& grid2 = *again.Grid();
    EXPECT_EQ(grid2.horizontalHeader()->visualIndex(grid2.FindColumn("ORDER")), 0);
    EXPECT_EQ(grid2.columnWidth(grid2.FindColumn("NAME")), 300);
    EXPECT_EQ(grid2.columnWidth(grid2.FindColumn("ARTICLE")), 50);
}

TEST(MainWindowGrid, At1024WideEveryColumnShowsWithItsTitleWhole) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    form.showNormal();
    form.resize(1024, 768);
    QApplication::processEvents();
    TSearchDBGrid& grid = *form.Grid();
    QHeaderView* titles = grid.horizontalHeader();
    int shown = 0;
    for (int column = 0; column < titles->count(); ++column) {
        if (titles->isSectionHidden(column)) continue;
        shown += titles->sectionSize(column);
        // Every line of the title fits its section: no word is cut.
        const QString title = grid.model()->headerData(column, Qt::Horizontal).toString();
        QFont font = titles->font();
        // A title may carry its own font through FontRole. If it does, that font is measured
        // instead of the header's.
        if (const QVariant own = grid.model()->headerData(column, Qt::Horizontal, Qt::FontRole);
            own.isValid())
            font = own.value<QFont>();
        // Each line of a title split on '\n' must fit its section once TitleMargins is taken off.
        for (const QString& line : title.split('\n'))
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(line),
                      titles->sectionSize(column) - TitleMargins(grid))
                << line.toStdString();
    }
    // The visible sections together must fit the viewport, so no horizontal scroll bar appears.
    EXPECT_LE(shown, grid.viewport()->width());
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());

    // Widths the user set are kept, however narrow the window.
    grid.setColumnWidth(grid.FindColumn("NAME"), 400);
    f.CloseWindow();
    f.Port().Answer(MsgBox::IdCancel);
    TMainForm& again = f.Open();
    again.showNormal();
    again.resize(800, 600);
    QApplication::processEvents();
    EXPECT_EQ(again.Grid()->columnWidth(again.Grid()->FindColumn("NAME")), 400);
}

TEST(MainWindowGrid, CurrentTypedRowIsDrawnInComplementaryColours) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    TDM& dm = f.DM();
    // A row of type 3 (blue text on light blue) that is not new, and a new row.
    dm.hdsOrder.First();
    // Looks for a type-3 row that is not new. CellColours uses the dataset's current row to choose
    // the row colours.
    while (!dm.hdsOrder.Eof() &&
           (dm.hdsOrder.FieldByName("NEW").AsBoolean() || dm.hdsOrder.FieldByName("TYPE").AsInteger() != 3))
        dm.hdsOrder.Next();
    ASSERT_FALSE(dm.hdsOrder.Eof());
    const uint32_t highlight = 0xD77800;
    const TCellColours lit{0xFFFFFF, highlight};
    // Not current: the row gets the background 0xFFF0E0 in place of the passed-in white. As the
    // current row, its background and font are the complements of 0xFFF0E0 and 0xC00000.
    EXPECT_EQ(form.CellColours({0, 0xFFFFFF}, false, highlight).back, 0xFFF0E0u);
    const TCellColours current = form.CellColours(lit, true, highlight);
    EXPECT_EQ(current.back, ComplementColour(0xFFF0E0));
    EXPECT_EQ(current.font, ComplementColour(0xC00000));
    dm.hdsOrder.First();
    while (!dm.hdsOrder.Eof() && !dm.hdsOrder.FieldByName("NEW").AsBoolean()) dm.hdsOrder.Next();
    ASSERT_FALSE(dm.hdsOrder.Eof());
    // A new row drawn as current keeps the highlight background and uses kNewGoodsColour for its
    // text.
    const TCellColours fresh = form.CellColours(lit, true, highlight);
    EXPECT_EQ(fresh.back, highlight);
    EXPECT_EQ(fresh.font, kNewGoodsColour);
}
