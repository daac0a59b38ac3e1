/*
 * Checks the editing states of TMemDataSet: which calls need dsEdit or dsInsert, how Edit, Insert,
 * Append, Post, Cancel and Delete move between states and rows, and what a refused write leaves
 * behind. Each test builds a fresh three-row dataset with Goods and runs a short sequence of
 * calls. It then compares the stored column, read through Names, with the current field value,
 * because an edit stays in the current record until Post copies it into the rows. ErrorOf turns an
 * EDatabaseError into its message, so refusals can be compared as text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/engine/data/MemDataSet.h"
#include "engine/base/Exception.h"

namespace {

// NAME C(10), QTY integer; rows A/1, B/2, C/3.
std::unique_ptr<TMemDataSet> Goods() {
    // Rows list their values in field order, so {"A", 1} fills NAME and then QTY; Open is called
    // here, so every test starts in dsBrowse on row A.
    auto ds = std::make_unique<TMemDataSet>(
        std::vector<TFieldDef>{{"NAME", ftString, 10}, {"QTY", ftInteger}},
        std::vector<TMemDataSet::Row>{{"A", 1}, {"B", 2}, {"C", 3}});
    ds->Open();
    return ds;
}

std::string Names(const TMemDataSet& ds) {
    std::string text;
    // Reads the stored column, not the current field, so unposted edits are not seen; a null cell
    // shows as an underscore, e.g. rows A, null, C give "A_C".
    for (const TFieldValue& value : ds.Column(0)) text += value.IsNull() ? "_" : value.Text();
    return text;
}

// Any exception other than EDatabaseError passes through and fails the test; an action that
// returns normally yields "no error", which matches none of the expected messages.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return "no error";
}

TEST(DataSetEditTest, WritesNeedEditModeAndAWritableField) {
    auto ds = Goods();
    TField& name = ds->FieldByName("NAME");
    // In browse state, field writes and Post are refused with the same message.
    EXPECT_EQ(ErrorOf([&] { name.SetAsString("X"); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(ErrorOf([&] { ds->Post(); }), "Dataset not in edit or insert mode");

    // Edit still succeeds on a dataset with a read-only field; only the write to that field is
    // refused.
    name.SetReadOnly(true);
    ds->Edit();
    EXPECT_EQ(ErrorOf([&] { name.SetAsString("X"); }), "Field 'NAME' cannot be modified");
    name.SetDisplayLabel("Name");
    EXPECT_EQ(ErrorOf([&] { name.Clear(); }), "Field 'Name' cannot be modified")
        << "messages name a field by its label";
    // The stored rows are still ABC after Cancel, so the refused writes changed nothing.
    ds->Cancel();
    EXPECT_EQ(Names(*ds), "ABC");

    // With readOnly set on the dataset, all three calls raise and the state stays dsBrowse.
    ds->readOnly = true;
    EXPECT_EQ(ErrorOf([&] { ds->Edit(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(ErrorOf([&] { ds->Append(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(ErrorOf([&] { ds->Delete(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(ds->State(), dsBrowse);
}

TEST(DataSetEditTest, EditPostAndCancel) {
    auto ds = Goods();
    // Moves to row B, so Cancel and Post are checked on a row other than the first.
    ds->Next();
    ds->Edit();
    EXPECT_EQ(ds->State(), dsEdit);
    // Entering edit mode alone does not set Modified; only a field write does.
    EXPECT_FALSE(ds->Modified());
    ds->FieldByName("NAME").SetAsString("X");
    EXPECT_TRUE(ds->Modified());
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "X") << "the field shows the edited value";
    EXPECT_EQ(Names(*ds), "ABC") << "nothing is stored before Post";
    ds->Cancel();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "B");

    ds->Edit();
    ds->FieldByName("NAME").SetAsString("Y");
    ds->Post();
    EXPECT_EQ(ds->State(), dsBrowse);
    // Post clears Modified and copies the record into the current row, B, giving AYC.
    EXPECT_FALSE(ds->Modified());
    EXPECT_EQ(Names(*ds), "AYC");
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "Y");
}

TEST(DataSetEditTest, InsertAndAppendPlaceTheNewRecordAndCancelReturns) {
    auto ds = Goods();
    ds->Next();
    // Insert opens a blank record before the current row B; the new record has no bookmark yet, so
    // GetBookmark returns an empty string.
    ds->Insert();
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_TRUE(ds->FieldByName("NAME").IsNull()) << "a new record starts blank";
    EXPECT_EQ(ds->GetBookmark(), "");
    // Cancelling an insert discards the blank record and returns to B, so the count stays 3.
    ds->Cancel();
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "B");
    EXPECT_EQ(ds->RecordCount(), 3);

    ds->Insert();
    ds->FieldByName("NAME").SetAsString("I");
    ds->Post();
    EXPECT_EQ(Names(*ds), "AIBC");
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "I") << "the posted record is current";

    ds->First();
    // Append ignores the current row (A here) and adds after the last row; the posted record
    // becomes current as RecNo 5 of 5, and Eof stays false because the cursor is on a record, not
    // past it.
    ds->Append();
    ds->FieldByName("NAME").SetAsString("Z");
    ds->Post();
    EXPECT_EQ(Names(*ds), "AIBCZ");
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_FALSE(ds->Eof());
}

TEST(DataSetEditTest, EditOnAnEmptyDatasetInsertsAndCancelLeavesItEmpty) {
    TMemDataSet ds({{"NAME", ftString, 10}});
    ds.Open();
    // With no rows, Edit switches to dsInsert, so a blank record exists and IsEmpty is false until
    // Cancel removes it; then Bof and Eof are both true.
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_FALSE(ds.IsEmpty());
    ds.Cancel();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof() && ds.Eof());
}

TEST(DataSetEditTest, LeavingTheRecordPostsAModifiedEditAndCancelsAnUntouchedOne) {
    auto ds = Goods();
    ds->Edit();
    ds->FieldByName("QTY").SetAsInteger(10);
    // Moving off a modified record posts it before the scroll: row 0 keeps QTY 10, and the cursor
    // lands on B in browse.
    ds->Next();  // posts
    EXPECT_EQ(ds->Column(1)[0], TFieldValue(10));
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "B");

    ds->Append();  // untouched: dropped on the next move
    ds->First();
    EXPECT_EQ(ds->RecordCount(), 3);

    ds->Append();
    ds->FieldByName("NAME").SetAsString("D");
    // CheckBrowseMode posts the modified append without moving, adding D at the end.
    ds->CheckBrowseMode();
    EXPECT_EQ(Names(*ds), "ABCD");

    ds->Edit();
    ds->FieldByName("NAME").SetAsString("E");
    ds->Close();  // closing drops an unposted edit
    EXPECT_EQ(Names(*ds), "ABCD");
}

TEST(DataSetEditTest, RefusedEditAndPostKeepTheState) {
    auto ds = Goods();
    // lockedRows holds indexes of rows that refuse Edit; row 0 is current, so Edit raises and the
    // state stays dsBrowse.
    ds->lockedRows = {0};
    EXPECT_EQ(ErrorOf([&] { ds->Edit(); }), "Record is locked by another user");
    EXPECT_EQ(ds->State(), dsBrowse);

    ds->Next();
    ds->Edit();
    ds->FieldByName("NAME").SetAsString("X");
    // With failPost set, Post raises and the dataset stays in dsEdit with the buffer intact, so
    // the write can be retried.
    ds->failPost = true;
    EXPECT_EQ(ErrorOf([&] { ds->Post(); }), "Cannot write the record");
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "X") << "the edit is not lost";
    // A move tries to post first, so the same failure blocks the move and the state stays dsEdit.
    EXPECT_EQ(ErrorOf([&] { ds->Next(); }), "Cannot write the record");
    EXPECT_EQ(ds->State(), dsEdit);
    ds->failPost = false;
    // With the flag cleared, the retried Post stores X at row B.
    ds->Post();
    EXPECT_EQ(Names(*ds), "AXC");
}

TEST(DataSetEditTest, RequiredFieldsMustHaveAValue) {
    // The fourth TFieldDef value marks NAME as required, so filling QTY alone is not enough for
    // Post.
    TMemDataSet ds({{"NAME", ftString, 10, /*required=*/true}, {"QTY", ftInteger}});
    ds.Open();
    ds.Append();
    ds.FieldByName("QTY").SetAsInteger(1);
    EXPECT_EQ(ErrorOf([&] { ds.Post(); }), "Field 'NAME' must have a value");
    EXPECT_EQ(ds.State(), dsInsert);
    // BeforePost runs before the required check, so a handler can fill the missing value and the
    // same Post then succeeds.
    ds.BeforePost = [](TDataSet& d) { d.FieldByName("NAME").SetAsString("filled"); };
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSetEditTest, DeleteWhileEditingDeletesAndWhileInsertingCancels) {
    auto ds = Goods();
    ds->Edit();
    ds->FieldByName("NAME").SetAsString("X");
    // Delete in dsEdit drops the buffer and removes the current row itself; the cursor moves to
    // the next row, B.
    ds->Delete();
    EXPECT_EQ(Names(*ds), "BC");
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "B");

    ds->Append();
    ds->FieldByName("NAME").SetAsString("N");
    // Delete during an insert only cancels the new record; no stored row is removed and the cursor
    // returns to B.
    ds->Delete();
    EXPECT_EQ(Names(*ds), "BC");
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "B");
}

}  // namespace
