// The input column: digits, Backspace, Delete and the owner's veto.
#include "common/MessageBox.h"
#include "engine/base/Exception.h"
#include "tests/ui/grid/GridTestSupport.h"

namespace {

class GridInput : public GridTestBase {
protected:
    void SetUp() override {
        GridTestBase::SetUp();
        OpenTable();
        MakeGrid();
        Data().AfterPost = [this](TDataSet& d) {
            posted_.push_back(d.FieldByName("ORDER").AsInteger());
        };
    }

    // The ORDER value as the table file has it (another dataset reads it).
    int StoredOrder(int id) {
        TDbfDataSet reader;
        reader.SetDatabaseName(Folder().string());
        reader.SetTableName("PRICE.DBF");
        reader.Open();
        for (reader.First(); !reader.Eof(); reader.Next()) {
            if (reader.FieldByName("ID").AsInteger() == id) {
                return reader.FieldByName("ORDER").AsInteger();
            }
        }
        return -1;
    }
    int CurrentId() { return Data().FieldByName("ID").AsInteger(); }

    std::vector<int> posted_;
};

}  // namespace

TEST_F(GridInput, DigitsAccumulateOnOneRecordAndEachIsPosted) {
    Data().First();
    const int id = CurrentId();
    QTest::keyClick(grid_, Qt::Key_1);
    QTest::keyClick(grid_, Qt::Key_2);
    QTest::keyClick(grid_, Qt::Key_5);
    EXPECT_EQ(posted_, (std::vector<int>{1, 12, 125}));
    EXPECT_EQ(CurrentOrder(), 125);
    EXPECT_EQ(StoredOrder(id), 125);
    EXPECT_EQ(Data().State(), dsBrowse);
    // The grid shows the new value.
    QApplication::processEvents();
    EXPECT_EQ(Cell(0, 3), "125");

    // The next row starts a new number.
    QTest::keyClick(grid_, Qt::Key_Down);
    EXPECT_NE(CurrentId(), id);
    QTest::keyClick(grid_, Qt::Key_3);
    EXPECT_EQ(CurrentOrder(), 3);
    // Back on the first row a digit starts afresh too.
    QTest::keyClick(grid_, Qt::Key_Up);
    EXPECT_EQ(CurrentId(), id);
    QTest::keyClick(grid_, Qt::Key_7);
    EXPECT_EQ(CurrentOrder(), 7);
    EXPECT_EQ(posted_, (std::vector<int>{1, 12, 125, 3, 7}));
    EXPECT_TRUE(port_.Boxes().empty());
}

TEST_F(GridInput, KeypadDigitsCountAsDigits) {
    QTest::keyClick(grid_, Qt::Key_4, Qt::KeypadModifier);
    QTest::keyClick(grid_, Qt::Key_2, Qt::KeypadModifier);
    EXPECT_EQ(CurrentOrder(), 42);
}

TEST_F(GridInput, BackspaceDividesByTen) {
    Data().Last();
    for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_5}) QTest::keyClick(grid_, key);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(grid_, Qt::Key_Backspace);
        seen.push_back(CurrentOrder());
    }
    EXPECT_EQ(seen, (std::vector<int>{12, 1, 0, 0}));

    // A row without input of its own: the stored value is divided too.
    Data().First();  // Abacus, 47
    ASSERT_EQ(CurrentOrder(), 47);
    QTest::keyClick(grid_, Qt::Key_Backspace);
    EXPECT_EQ(CurrentOrder(), 4);
    // A digit after Backspace on the same record goes on from the new value.
    QTest::keyClick(grid_, Qt::Key_2);
    EXPECT_EQ(CurrentOrder(), 42);
}

TEST_F(GridInput, TheOwnerVetoKeepsTheLimit) {
    std::vector<int> asked;
    grid_->OnCanInput = [&](TSearchDBGrid&, int value, bool& canInput) {
        asked.push_back(value);
        canInput = value <= 999999;
    };
    for (int i = 0; i < 6; ++i) QTest::keyClick(grid_, Qt::Key_9);
    EXPECT_EQ(CurrentOrder(), 999999);
    const size_t posts = posted_.size();
    QTest::keyClick(grid_, Qt::Key_9);
    EXPECT_EQ(CurrentOrder(), 999999);
    EXPECT_EQ(posted_.size(), posts);
    EXPECT_EQ(asked.back(), 9999999);
    // The refused digit does not end the number: Backspace still works on it.
    QTest::keyClick(grid_, Qt::Key_Backspace);
    EXPECT_EQ(CurrentOrder(), 99999);
    // Many more digits never overflow into a small number.
    for (int i = 0; i < 12; ++i) QTest::keyClick(grid_, Qt::Key_9);
    EXPECT_EQ(CurrentOrder(), 999999);
    EXPECT_TRUE(port_.Boxes().empty());
}

TEST_F(GridInput, DeleteAsksOnlyForAValue) {
    struct TCase {
        const char* what;
        int before;
        int answer;  // 0: no question expected
        int after;
    };
    const TCase cases[] = {
        {"zero asks nothing", 0, 0, 0},
        {"OK writes zero", 125, MsgBox::IdOk, 0},
        {"Cancel keeps the value", 125, MsgBox::IdCancel, 125},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        port_.Clear();
        Data().Edit();
        Data().FieldByName("ORDER").SetAsInteger(c.before);
        Data().Post();
        if (c.answer != 0) port_.Answer(c.answer);
        QTest::keyClick(grid_, Qt::Key_Delete);
        EXPECT_EQ(CurrentOrder(), c.after);
        if (c.answer == 0) {
            EXPECT_TRUE(port_.Boxes().empty());
        } else {
            ASSERT_EQ(port_.Boxes().size(), 1u);
            EXPECT_EQ(port_.Boxes()[0].text, "Удалить значение ?");
            EXPECT_EQ(port_.Boxes()[0].flags, MsgBox::IconQuestion | MsgBox::OkCancel);
        }
        EXPECT_EQ(port_.PendingAnswers(), 0u);
    }
}

TEST_F(GridInput, NothingWithoutAnInputColumnOrOnAnEmptyTable) {
    grid_->SetInputColumnName("");
    QTest::keyClick(grid_, Qt::Key_5);
    QTest::keyClick(grid_, Qt::Key_Delete);
    EXPECT_TRUE(posted_.empty());
    grid_->SetInputColumnName("MISSING");
    QTest::keyClick(grid_, Qt::Key_5);
    EXPECT_TRUE(posted_.empty());
    // "[CURRENT]" is the selected column: on NAME a digit is no number, on
    // ORDER it is.
    grid_->SetInputColumnName("[current]");
    grid_->SetSelectedColumn(3);
    QTest::keyClick(grid_, Qt::Key_5);
    EXPECT_EQ(CurrentOrder(), 5);

    Data().SetFilter("ID = 999");
    Data().SetFiltered(true);
    QApplication::processEvents();
    EXPECT_EQ(grid_->model()->rowCount(), 0);
    posted_.clear();
    QTest::keyClick(grid_, Qt::Key_5);
    QTest::keyClick(grid_, Qt::Key_Backspace);
    EXPECT_TRUE(posted_.empty());
    EXPECT_TRUE(port_.Boxes().empty());
}

TEST_F(GridInput, ARefusedPostShowsTheErrorAndTheGridCarriesOn) {
    Data().BeforePost = [](TDataSet&) { throw Exception("Запись занята"); };
    QTest::keyClick(grid_, Qt::Key_5);
    ASSERT_EQ(port_.Boxes().size(), 1u);
    EXPECT_EQ(port_.Boxes()[0].text, "Запись занята");
    Data().BeforePost = nullptr;
    Data().Cancel();
    QTest::keyClick(grid_, Qt::Key_6);
    EXPECT_EQ(CurrentOrder(), 6);
}
