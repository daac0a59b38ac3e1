// The incremental find panel: locating by prefix, the beep, when it hides.
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "tests/ui/grid/GridTestSupport.h"
#include "ui/grid/FindPanel.h"

namespace {

// Every test starts on the last record in NAME order, so a find that moves the record shows as a
// change of name.
class GridFind : public GridTestBase {
protected:
    void SetUp() override {
        GridTestBase::SetUp();
        OpenTable();
        MakeGrid();
        Data().Last();  // Груша
    }
};

}  // namespace

TEST_F(GridFind, LettersLocateByPrefixAndAMissBeeps) {
    ASSERT_FALSE(grid_->FindPanelVisible());
    // A letter on the grid itself opens the panel and starts the find text; no click on the panel
    // is needed.
    QTest::keyClick(grid_, Qt::Key_A);
    EXPECT_TRUE(grid_->FindPanelVisible());
    EXPECT_EQ(grid_->FindText().toStdString(), "A");
    QTest::keyClick(grid_, Qt::Key_B);
    // The first record in NAME order whose name starts with AB in any case.
    EXPECT_EQ(CurrentName(), "Abacus счёты");
    EXPECT_EQ(grid_->FindText().toStdString(), "AB");
    // Abacus is first in NAME order, so the find lands on model row 0.
    EXPECT_EQ(grid_->currentIndex().row(), 0);
    QTest::keyClick(grid_, Qt::Key_C);
    EXPECT_EQ(CurrentName(), "ABC печенье");
    EXPECT_EQ(grid_->FindText().toStdString(), "ABC");
    EXPECT_EQ(beeps_, 0);

    // No name starts with ABCX: the letter is dropped and one beep sounds, while the record and
    // the open panel stay.
    QTest::keyClick(grid_, Qt::Key_X);
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(grid_->FindText().toStdString(), "ABC");
    EXPECT_EQ(CurrentName(), "ABC печенье");
    EXPECT_TRUE(grid_->FindPanelVisible());

    // Backspace takes the last letter off and locates again.
    QTest::keyClick(grid_, Qt::Key_Backspace);
    EXPECT_EQ(grid_->FindText().toStdString(), "AB");
    EXPECT_EQ(CurrentName(), "Abacus счёты");
    EXPECT_EQ(CurrentOrder(), 47);  // no input column work meanwhile
}

TEST_F(GridFind, CyrillicLettersAndCaseDoNotMatter) {
    TypeText(QStringLiteral("аб"));
    EXPECT_EQ(CurrentName(), "Абрикос сушёный");
    // The find text is kept upper-cased: typed аб shows as АБ.
    EXPECT_EQ(grid_->FindText().toStdString(), "АБ");
    TypeText(QStringLiteral("Р"));
    EXPECT_EQ(grid_->FindText().toStdString(), "АБР");
    EXPECT_EQ(beeps_, 0);
}

TEST_F(GridFind, TheOwnerMayRefuseThePanel) {
    std::vector<QChar> asked;
    // The owner hears the letter that would open the panel and may keep it closed; refusing z
    // leaves the record on Груша.
    grid_->OnCanFind = [&](TSearchDBGrid&, QChar key, bool& canFind) {
        asked.push_back(key);
        canFind = key != u'z';
    };
    QTest::keyClick(grid_, Qt::Key_Z);
    EXPECT_FALSE(grid_->FindPanelVisible());
    EXPECT_EQ(CurrentName(), "Груша");
    QTest::keyClick(grid_, Qt::Key_B);
    EXPECT_TRUE(grid_->FindPanelVisible());
    // Asked only when the panel opens.
    QTest::keyClick(grid_, Qt::Key_Z);
    // There are two asks: z refused and b accepted; the z typed into the open panel is not asked
    // about.
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(GridFind, WithoutAFindColumnLettersDoNothing) {
    grid_->SetFindColumnName("");
    // An empty find column name leaves the grid without any panel object.
    EXPECT_EQ(grid_->FindPanel(), nullptr);
    QTest::keyClick(grid_, Qt::Key_A);
    QTest::keyClick(grid_, Qt::Key_B);
    EXPECT_EQ(CurrentName(), "Груша");
    EXPECT_EQ(beeps_, 0);
    EXPECT_FALSE(grid_->FindPanelVisible());
}

TEST_F(GridFind, ADigitGoesToTheInputColumnAndHidesThePanel) {
    QTest::keyClick(grid_, Qt::Key_Z);
    ASSERT_TRUE(grid_->FindPanelVisible());
    ASSERT_EQ(CurrentName(), "Zebra мыло");
    // The digit becomes the ORDER value 3 of the record the find reached.
    QTest::keyClick(grid_, Qt::Key_3);
    EXPECT_FALSE(grid_->FindPanelVisible());
    EXPECT_EQ(CurrentOrder(), 3);
    // The text is gone with the panel: the next letter starts afresh.
    QTest::keyClick(grid_, Qt::Key_A);
    EXPECT_EQ(grid_->FindText().toStdString(), "A");
}

TEST_F(GridFind, ThePanelHides) {
    // The button gives the focus somewhere to go for the case of leaving the grid.
    QWidget* other = new QPushButton("other", form_.get());
    form_->layout()->addWidget(other);
    QApplication::processEvents();
    struct TCase {
        const char* what;
        std::function<void()> action;
    };
    const TCase cases[] = {
        {"Enter", [&] { QTest::keyClick(grid_, Qt::Key_Return); }},
        {"Esc", [&] { QTest::keyClick(grid_, Qt::Key_Escape); }},
        {"leaving the grid", [&] { other->setFocus(); }},
        {"another column", [&] { QTest::keyClick(grid_, Qt::Key_Right); }},
        {"scrolling", [&] { QTest::keyClick(grid_, Qt::Key_Down); }},
        {"the dataset moving", [&] { Data().Next(); }},
        {"a title click",
         [&] {
             QHeaderView* titles = grid_->horizontalHeader();
             // Five pixels into title 2 hits column 2, which the handler checks.
             QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                               QPoint(titles->sectionViewportPosition(2) + 5, 5));
         }},
    };
    int titleClicks = 0;
    grid_->OnTitleClick = [&](TSearchDBGrid& grid, int column) {
        ++titleClicks;
        // The panel is gone before the owner hears of the click.
        EXPECT_FALSE(grid.FindPanelVisible());
        EXPECT_EQ(column, 2);
    };
    // Each case reopens the panel from the first record with A, so every hide is seen from a
    // visible panel that holds text.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        grid_->setFocus();
        Data().First();
        QTest::keyClick(grid_, Qt::Key_A);
        ASSERT_TRUE(grid_->FindPanelVisible());
        c.action();
        QApplication::processEvents();
        EXPECT_FALSE(grid_->FindPanelVisible());
        EXPECT_TRUE(grid_->FindText().isEmpty());
    }
    // Only the title-click case reaches the owner's handler.
    EXPECT_EQ(titleClicks, 1);
}

TEST_F(GridFind, ThePanelLiesOverTheGridAtItsPlace) {
    QTest::keyClick(grid_, Qt::Key_A);
    TFindPanel* panel = grid_->FindPanel();
    ASSERT_NE(panel, nullptr);
    // On the window, at the grid's bottom edge, as wide as the find column.
    EXPECT_EQ(panel->parentWidget(), form_.get());
    const QPoint gridTopLeft = grid_->mapTo(form_.get(), QPoint(0, 0));
    // The panel sits 2 pixels in from the grid's left edge and is EditHeight plus 4 high, starting
    // EditHeight minus 3 above the grid's bottom.
    EXPECT_EQ(panel->x(), gridTopLeft.x() + 2);
    EXPECT_EQ(panel->y(), gridTopLeft.y() + grid_->height() - panel->EditHeight() + 3);
    EXPECT_EQ(panel->width(), grid_->columnWidth(grid_->FindColumnIndex()));
    EXPECT_EQ(panel->height(), panel->EditHeight() + 4);
    // The edit does not take the focus, so further keys still reach the grid.
    EXPECT_FALSE(panel->Edit()->hasFocus());
    EXPECT_TRUE(grid_->hasFocus());

    QTest::keyClick(grid_, Qt::Key_Escape);
    // Escape hides the panel first; the same panel object is then placed one default row height
    // plus 2 below the grid's top.
    grid_->SetFindPosition(fpTop);
    QTest::keyClick(grid_, Qt::Key_A);
    EXPECT_EQ(panel->y(), gridTopLeft.y() + grid_->verticalHeader()->defaultSectionSize() + 2);
}

TEST_F(GridFind, TheCurrentColumnFindsInTheSelectedColumn) {
    // [Current] finds in whichever column is selected rather than in a named one.
    grid_->SetFindColumnName("[Current]");
    grid_->SetSelectedColumn(2);  // COUNTRY
    Data().First();
    TypeText(QStringLiteral("тур"));
    EXPECT_EQ(Data().FieldByName("COUNTRY").AsString(), "Турция");
    EXPECT_EQ(grid_->FindText().toStdString(), "ТУР");
    // A find column whose field is missing finds nothing.
    QTest::keyClick(grid_, Qt::Key_Escape);
    grid_->SetFindColumnName("NOFIELD");
    // With NOFIELD the letter neither opens the panel nor beeps.
    QTest::keyClick(grid_, Qt::Key_A);
    EXPECT_FALSE(grid_->FindPanelVisible());
    EXPECT_EQ(beeps_, 0);
}
