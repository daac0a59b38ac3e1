// The model over the dataset: checked by Qt's model tester through opening,
// closing, filtering and posting; rows read silently; the cell hooks see the
// cell's record; the find dialog's search.
#include <QAbstractItemModelTester>
#include <QPainter>

#include "tests/ui/grid/GridTestSupport.h"
#include "ui/grid/GridCellDelegate.h"
#include "ui/grid/GridFindDialog.h"

TEST_F(GridTestBase, TheModelStaysConsistentThroughDatasetChanges) {
    OpenTable();
    TSearchDBGrid& grid = MakeGrid();
    QAbstractItemModelTester tester(grid.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    int scrolls = 0;
    Data().AfterScroll = [&](TDataSet&) { ++scrolls; };
    struct TStep {
        const char* what;
        std::function<void()> action;
        int rows;
    };
    const TStep steps[] = {
        {"filter",
         [&] {
             Data().SetFilter("COUNTRY = 'Россия'");
             Data().SetFiltered(true);
         },
         3},
        {"no filter", [&] { Data().SetFiltered(false); }, 8},
        {"append",
         [&] {
             Data().Append();
             Data().FieldByName("NAME").SetAsString("Яблоки");
             Data().Post();
         },
         9},
        {"delete", [&] { Data().Delete(); }, 8},
        {"close", [&] { Data().Close(); }, 0},
        {"open", [&] { Data().Open(); }, 8},
        {"physical order", [&] { Data().SetIndexName(""); }, 8},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        grid.viewport()->repaint();
        EXPECT_EQ(grid.model()->rowCount(), step.rows);
        if (step.rows > 0) {
            EXPECT_EQ(grid.currentIndex().row(), Data().CurrentRow());
            EXPECT_EQ(Cell(Data().CurrentRow(), 1), CurrentName());
        }
    }
    EXPECT_EQ(Cell(0, 1), "Вода минеральная");
    // Painting read rows without the dataset's scroll events.
    scrolls = 0;
    grid.viewport()->repaint();
    EXPECT_EQ(scrolls, 0);
    EXPECT_TRUE(port_.Boxes().empty());
}

TEST_F(GridTestBase, TheCellHooksSeeTheCellsRecord) {
    OpenTable();
    TSearchDBGrid& grid = MakeGrid();
    Data().GotoRow(2);
    const std::string current = CurrentName();
    int mismatches = 0;
    int calls = 0;
    grid.OnGetCellParams = [&](TSearchDBGrid& g, TField* field, TCellParams& params) {
        ++calls;
        (void)field;
        // The record the hook sees is the one the grid draws in that cell.
        const int row = Data().CurrentRow();
        if (Data().FieldByName("NAME").AsString() !=
            g.model()->index(row, 1).data().toString().toStdString()) {
            ++mismatches;
        }
        if (Data().FieldByName("ORDER").AsInteger() > 0) params.background = Qt::yellow;
    };
    int drawn = 0;
    grid.OnDrawColumnCell = [&](TSearchDBGrid&, QPainter& painter, const QRect& rect, int column,
                                TField*, bool) {
        if (column == 3) {
            ++drawn;
            painter.fillRect(rect.adjusted(0, 0, -rect.width() / 2, 0), Qt::red);
        }
    };
    const QImage image = grid.grab().toImage();
    EXPECT_GT(calls, 8);
    EXPECT_EQ(mismatches, 0);
    EXPECT_GE(drawn, 8);
    // The dataset is back where it stood.
    EXPECT_EQ(CurrentName(), current);
    // Row 4 (Абрикос, ORDER 4) is yellow, its ORDER cell half red.
    const QRect nameCell = grid.visualRect(grid.model()->index(4, 1));
    const QPoint inName = grid.viewport()->mapTo(&grid, nameCell.topRight() + QPoint(-3, 3));
    EXPECT_EQ(image.pixelColor(inName), QColor(Qt::yellow));
    const QRect orderCell = grid.visualRect(grid.model()->index(4, 3));
    const QPoint inOrder = grid.viewport()->mapTo(&grid, orderCell.topLeft() + QPoint(3, 3));
    EXPECT_EQ(image.pixelColor(inOrder), QColor(Qt::red));
    // An exception in a hook is shown once, after the paint.
    grid.OnGetCellParams = [](TSearchDBGrid&, TField*, TCellParams&) {
        throw std::runtime_error("hook failed");
    };
    grid.viewport()->repaint();
    grid.viewport()->repaint();
    QApplication::processEvents();
    ASSERT_EQ(port_.Boxes().size(), 1u);
    EXPECT_EQ(port_.Boxes()[0].text, "hook failed");
}

TEST(GridFindText, MatchesCaseAndWholeWords) {
    struct TCase {
        const char* text;
        const char* what;
        bool matchCase;
        bool wholeWord;
        bool found;
    };
    const TCase cases[] = {
        {"Вода минеральная", "МИНЕР", false, false, true},
        {"Вода минеральная", "МИНЕР", true, false, false},
        {"Вода минеральная", "минер", false, true, false},
        {"Вода минеральная", "минеральная", false, true, true},
        {"Вода, газ", "вода", false, true, true},
        {"водавода вода", "вода", false, true, true},
        {"водавода", "вода", false, true, false},
        {"abc", "", false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.what);
        EXPECT_EQ(FindTextMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.what), c.matchCase,
                                  c.wholeWord),
                  c.found);
    }
}

TEST_F(GridTestBase, FindNextSearchesTheSelectedColumnFromTheNextRecord) {
    OpenTable();
    TSearchDBGrid& grid = MakeGrid();
    grid.SetSelectedColumn(2);  // COUNTRY
    Data().First();             // Abacus, Китай
    TGridFindOptions options;
    options.text = QStringLiteral("китай");
    // The start record is not tested: the next one with Китай.
    EXPECT_TRUE(grid.FindNext(options));
    EXPECT_EQ(CurrentName(), "Zebra мыло");
    EXPECT_FALSE(grid.FindNext(options));
    EXPECT_EQ(CurrentName(), "Zebra мыло");
    options.down = false;
    EXPECT_TRUE(grid.FindNext(options));
    EXPECT_EQ(CurrentName(), "Abacus счёты");
    options.matchCase = true;
    options.down = true;
    EXPECT_FALSE(grid.FindNext(options));
    EXPECT_EQ(CurrentName(), "Abacus счёты");
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(port_.WaitDepth(), 0);

    // Ctrl+F opens the shared dialog for this grid; its find next searches.
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    TGridFindDialog* dialog = TGridFindDialog::Existing();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Target(), &grid);
    TGridFindOptions turkey;
    turkey.text = QStringLiteral("Турция");
    dialog->SetOptions(turkey);
    dialog->FindNext();
    EXPECT_EQ(CurrentName(), "Абрикос сушёный");
    dialog->hide();
}

TEST_F(GridTestBase, ReadingRowsIsSilentForTheDataSource) {
    OpenTable();
    int changes = 0;
    source_->OnDataChange = [&](TDataSource&, TField*) { ++changes; };
    TSearchDBGrid& grid = MakeGrid();
    changes = 0;
    grid.viewport()->repaint();
    EXPECT_EQ(Cell(5, 1), Cell(5, 1));
    EXPECT_EQ(changes, 0);
    // A real move is heard.
    Data().Next();
    EXPECT_EQ(changes, 1);
}

// A grid reads its rows whatever modal window is up, its own (the archive,
// the order list) or one over its window: a dialog opened from the window
// finds the dataset between operations, and the reads put it back.
TEST_F(GridTestBase, RowsAreReadBehindAndInsideModalWindows) {
    OpenTable();
    TSearchDBGrid& grid = MakeGrid();
    int scrolls = 0;
    Data().BeforeScroll = [&](TDataSet&) { ++scrolls; };
    Data().Refresh();
    grid.Model()->Refresh();
    QWidget* dialog = grid.window();
    dialog->hide();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog);
    EXPECT_EQ(Cell(3, 1), "Zebra мыло");
    Data().Refresh();
    grid.Model()->Refresh();
    QWidget box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    EXPECT_EQ(Cell(3, 1), "Zebra мыло");
    EXPECT_EQ(Data().CurrentRow(), 0);
    EXPECT_EQ(scrolls, 0);
    box.hide();
}

// A box shown from inside one of the dataset's events (a scroll the data
// module refuses) stands in the middle of the move, and the owner says so:
// only the current row reads, the others wait for the box to go.
TEST_F(GridTestBase, NoRowsAreReadWhileTheOwnerHoldsTheDataset) {
    OpenTable();
    TSearchDBGrid& grid = MakeGrid();
    Data().Refresh();  // forget the rows read
    grid.Model()->Refresh();
    std::string current, other;
    int currentRow = -1;
    bool held = false;
    grid.Model()->Busy = [&] { return held; };
    Data().BeforeScroll = [&](TDataSet&) {
        held = true;
        QWidget box;
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        current = Cell(0, 1);
        other = Cell(3, 1);
        currentRow = Data().CurrentRow();
        box.hide();
        held = false;
    };
    Data().Next();
    EXPECT_EQ(current, "Abacus счёты");
    EXPECT_EQ(other, "");
    EXPECT_EQ(currentRow, 0);
    Data().BeforeScroll = nullptr;
    EXPECT_EQ(Data().CurrentRow(), 1);
    EXPECT_EQ(Cell(3, 1), "Zebra мыло");
}

TEST(GridCellText, ANumberTooWideForItsColumnIsNeverShownAsASmallerOne) {
    const QFontMetrics metrics(QApplication::font());
    const QString sum = QStringLiteral("108190.96");
    const int full = metrics.horizontalAdvance(sum);
    const QString cut = FittedCellText(sum, Qt::AlignRight, metrics, full / 2);
    EXPECT_TRUE(cut.startsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("96"))) << cut.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(cut), full / 2);
    EXPECT_EQ(FittedCellText(sum, Qt::AlignRight, metrics, full), sum);
    // Names and marks keep being clipped as they stand.
    EXPECT_EQ(FittedCellText(QStringLiteral("Вафли «Ахмад» 150 г"), Qt::AlignLeft, metrics, 10),
              QStringLiteral("Вафли «Ахмад» 150 г"));
    EXPECT_EQ(FittedCellText(QStringLiteral("+++++"), Qt::AlignHCenter, metrics, 5), QStringLiteral("+++++"));
}
