/*
 * Checks the grid's model with Qt's model tester, the declared columns and titles, the row order
 * given by the NAME tag, and that the grid's current row follows dataset moves.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>

#include "tests/ui/grid/GridTestSupport.h"

TEST_F(GridTestBase, ShowsTheColumnsAndFollowsTheCursor) {
    OpenTable();
    TSearchDBGrid& grid = MakeGrid();
    QAbstractItemModelTester tester(grid.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(grid.model()->rowCount(), 8);
    ASSERT_EQ(grid.model()->columnCount(), 4);
    EXPECT_EQ(Text(grid.model()->headerData(1, Qt::Horizontal)), "Наименование");
    // NAME order (UPPER(NAME)): Latin before Cyrillic.
    EXPECT_EQ(Cell(0, 1), "Abacus счёты");
    EXPECT_EQ(Cell(7, 1), "Груша");
    EXPECT_EQ(Cell(7, 3), "0");
    // Row 4 is "Абрикос сушёный", the first Cyrillic name after the four Latin ones, which is why
    // ID 3 and ORDER 4 appear here.
    EXPECT_EQ(Cell(4, 0), "3");
    EXPECT_EQ(Cell(4, 3), "4");
    // Reading rows leaves the dataset where it stood.
    EXPECT_EQ(CurrentName(), "Abacus счёты");
    EXPECT_EQ(grid.currentIndex().row(), 0);
    Data().MoveBy(3);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(Cell(3, 1), CurrentName());
    // Last() is followed by no processEvents, so the model and the grid must take the new row as
    // soon as the dataset moves.
    Data().Last();
    EXPECT_EQ(Data().CurrentRow(), 7);
    EXPECT_EQ(grid.Model()->CurrentRow(), 7);
    EXPECT_EQ(grid.currentIndex().row(), 7);
}
