// Keys, wheel, double click and focus moves: the dataset follows the grid and
// the grid follows the dataset.
#include <QLineEdit>
#include <QTabWidget>
#include <QWheelEvent>

#include "engine/base/Exception.h"
#include "tests/ui/grid/GridTestSupport.h"

namespace {

class GridNavigation : public GridTestBase {
protected:
    void SetUp() override {
        GridTestBase::SetUp();
        std::vector<TGridRow> rows;
        // All hundred names are pushed before any c_str() is taken, so no later push_back can
        // reallocate the strings the TGridRow entries point into; clearing keeps the static vector
        // at a hundred entries when a later test runs SetUp again.
        static std::vector<std::string> names;
        names.clear();
        // The numbered names all have the same length, so the UPPER(NAME) tag sorts them in the
        // same order as they were appended: row i shows "Товар 1000+i" and has ID i+1.
        for (int i = 0; i < 100; ++i) names.push_back("Товар " + std::to_string(1000 + i));
        for (int i = 0; i < 100; ++i)
            rows.push_back({i + 1, names[static_cast<size_t>(i)].c_str(), "", 0});
        OpenTable(rows);
        MakeGrid();
        // Each test starts with the dataset on row 0, the first name in tag order.
        Data().First();
    }
    int Row() { return Data().CurrentRow(); }

    // Sends one wheel event to the viewport's centre. Per the test below, -120 moves down one
    // record and +120 moves up one.
    void Wheel(int delta) {
        const QPoint at = grid_->viewport()->rect().center();
        QWheelEvent event(at, grid_->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid_->viewport(), &event);
    }
};

}  // namespace

TEST_F(GridNavigation, KeysMoveTheDatasetAndTheGridFollowsIt) {
    struct TStep {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Any other value is the exact row expected after the key.
        int row;  // -2: below the previous row, more than one
    };
    const TStep steps[] = {
        {"down", Qt::Key_Down, Qt::NoModifier, 1},
        {"down", Qt::Key_Down, Qt::NoModifier, 2},
        {"up", Qt::Key_Up, Qt::NoModifier, 1},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, -2},
        {"last", Qt::Key_End, Qt::ControlModifier, 99},
        {"down at the end", Qt::Key_Down, Qt::NoModifier, 99},
        {"first", Qt::Key_Home, Qt::ControlModifier, 0},
        {"up at the start", Qt::Key_Up, Qt::NoModifier, 0},
    };
    // Tracks the row after the previous step, which the page-down check compares against.
    int before = Row();
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        QTest::keyClick(grid_, step.key, step.modifiers);
        QApplication::processEvents();
        // How far Page Down goes depends on the viewport height, so that step only checks that it
        // moved further than a single Down would.
        if (step.row == -2) {
            EXPECT_GT(Row(), before + 1);
        } else {
            EXPECT_EQ(Row(), step.row);
        }
        // After every step the grid's current index and the NAME cell of that row must match the
        // dataset, including the clamped moves at both ends.
        EXPECT_EQ(grid_->currentIndex().row(), Row());
        EXPECT_EQ(Cell(Row(), 1), CurrentName());
        before = Row();
    }
    // The dataset moving by itself takes the grid along, and shows the row.
    Data().GotoRow(60);
    QApplication::processEvents();
    EXPECT_EQ(grid_->currentIndex().row(), 60);
    // The grid must also scroll the row into view: row 60's cell rectangle has to overlap the
    // viewport.
    EXPECT_TRUE(grid_->viewport()->rect().intersects(grid_->visualRect(grid_->currentIndex())));
    EXPECT_TRUE(port_.Boxes().empty());
}

TEST_F(GridNavigation, ARefusedMoveShowsOnceAndTheGridStaysOnTheRecord) {
    // BeforeScroll throws on any attempt to leave the record, so the Down key is refused and the
    // exception text reaches the port as one message box.
    Data().BeforeScroll = [](TDataSet&) { throw Exception("Заказ должен быть кратен 6"); };
    QTest::keyClick(grid_, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(Row(), 0);
    EXPECT_EQ(grid_->currentIndex().row(), 0);
    ASSERT_EQ(port_.Boxes().size(), 1u);
    EXPECT_EQ(port_.Boxes()[0].text, "Заказ должен быть кратен 6");
    // The rows painted meanwhile were read without the scroll events.
    grid_->viewport()->repaint();
    EXPECT_EQ(port_.Boxes().size(), 1u);
    EXPECT_EQ(Cell(5, 1), "Товар 1005");
    // With the handler gone, the same key moves normally, which shows the refusal left no stuck
    // state behind.
    Data().BeforeScroll = nullptr;
    QTest::keyClick(grid_, Qt::Key_Down);
    EXPECT_EQ(Row(), 1);
}

TEST_F(GridNavigation, TheWheelMovesOneRecord) {
    Wheel(-120);
    EXPECT_EQ(Row(), 1);
    Wheel(-120);
    Wheel(120);
    EXPECT_EQ(Row(), 1);
    // The owner may take the wheel.
    grid_->OnMouseWheel = [](TSearchDBGrid&, bool up, bool& handled) { handled = !up; };
    Wheel(-120);
    EXPECT_EQ(Row(), 1);
    Wheel(120);
    EXPECT_EQ(Row(), 0);
}

TEST_F(GridNavigation, EnterAndEscMoveTheFocusUnlessTheOwnerRefuses) {
    auto* next = new QLineEdit(form_.get());
    auto* prev = new QLineEdit(form_.get());
    form_->layout()->addWidget(next);
    form_->layout()->addWidget(prev);
    QApplication::processEvents();
    grid_->SetFocusNext(next);
    grid_->SetFocusPrev(prev);

    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus());
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Escape);
    EXPECT_TRUE(prev->hasFocus());

    std::vector<bool> asked;
    // The handler refuses every focus move and records its direction: Enter asks with true, Esc
    // with false.
    grid_->OnCanFocusNext = [&](TSearchDBGrid&, bool forward, bool& canFocus) {
        asked.push_back(forward);
        canFocus = false;
    };
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Return);
    QTest::keyClick(grid_, Qt::Key_Escape);
    EXPECT_TRUE(grid_->hasFocus());
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));

    // A double click moves forward after the owner's handler.
    grid_->OnCanFocusNext = nullptr;
    int clicks = 0;
    grid_->OnDblClick = [&](TSearchDBGrid&) { ++clicks; };
    // Double-clicks the centre of row 2's NAME cell. OnDblClick must run once, and then the focus
    // goes forward to the next edit.
    const QRect cell = grid_->visualRect(grid_->model()->index(2, 1));
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(next->hasFocus());

    // Disabled while focused: the focus goes backward.
    grid_->setFocus();
    // Disabling the grid while it holds the focus sends the focus backward, to the previous edit.
    grid_->setEnabled(false);
    QApplication::processEvents();
    EXPECT_TRUE(prev->hasFocus());
}

TEST_F(GridNavigation, EnterPostsAndEscCancelsAnEdit) {
    Data().Edit();
    Data().FieldByName("ORDER").SetAsInteger(5);
    QTest::keyClick(grid_, Qt::Key_Return);
    EXPECT_EQ(Data().State(), dsBrowse);
    EXPECT_EQ(CurrentOrder(), 5);
    Data().Edit();
    Data().FieldByName("ORDER").SetAsInteger(9);
    // Esc cancels the pending 9, so the record keeps the 5 that Enter posted.
    QTest::keyClick(grid_, Qt::Key_Escape);
    EXPECT_EQ(Data().State(), dsBrowse);
    EXPECT_EQ(CurrentOrder(), 5);
}

TEST_F(GridNavigation, AFocusMoveShowsTheTargetsPageAndPassesOverAGrid) {
    auto* tabs = new QTabWidget(form_.get());
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    tabs->addTab(page1, "1");
    tabs->addTab(page2, "2");
    auto* edit = new QLineEdit(page2);
    form_->layout()->addWidget(tabs);
    // A grid that cannot take the focus passes the move to its own target.
    auto* passing = new TSearchDBGrid(form_.get());
    passing->setFocusPolicy(Qt::NoFocus);
    passing->SetFocusNext(edit);
    form_->layout()->addWidget(passing);
    QApplication::processEvents();
    grid_->SetFocusNext(passing);
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Return);
    EXPECT_EQ(tabs->currentWidget(), page2);
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(GridNavigation, KeysGoToTheOwnerFirst) {
    std::vector<int> keys;
    // The handler claims only Down, so the row stays at 0. The digit 5 is passed on and goes into
    // the ORDER input column set by MakeGrid.
    grid_->OnKeyDown = [&](TSearchDBGrid&, QKeyEvent& event, bool& handled) {
        keys.push_back(event.key());
        handled = event.key() == Qt::Key_Down;
    };
    QTest::keyClick(grid_, Qt::Key_Down);
    EXPECT_EQ(Row(), 0);
    QTest::keyClick(grid_, Qt::Key_5);
    EXPECT_EQ(CurrentOrder(), 5);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Down, Qt::Key_5}));
}
