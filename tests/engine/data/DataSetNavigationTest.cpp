/*
 * Exercises the generic dataset cursor through an in-memory dataset that holds one NAME string row
 * per letter of a string. The helpers build the dataset, read the current NAME, render the
 * position with its Bof/Eof flags, and walk from First to Eof. The tests compare those strings.
 * They cover moves past both ends, empty and closed datasets, field lookup, bookmarks, deletes,
 * OnFilterRecord with SetFiltered, and Refresh after the stored rows change underneath. Each test
 * opens its dataset before it navigates, because the closed-dataset test shows that the listed
 * operations throw on a closed dataset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/engine/data/MemDataSet.h"
#include "engine/base/Exception.h"

namespace {

// Letters("ABC") gives three rows A, B and C in that order. An empty string gives a dataset with
// the NAME field definition but no rows, which the empty-dataset test relies on.
std::unique_ptr<TMemDataSet> Letters(const std::string& letters) {
    auto ds = std::make_unique<TMemDataSet>(std::vector<TFieldDef>{{"NAME", ftString, 10}});
    for (char c : letters) ds->AddRow({std::string(1, c)});
    return ds;
}

std::string Name(const TDataSet& ds) {
    return ds.FieldByName("NAME").AsString();
}

// Where the cursor stands: "B" or "-" with the Bof/Eof flags.
std::string Where(const TDataSet& ds) {
    // IsEmpty is checked first so that an empty dataset prints "-" instead of reading NAME. An
    // empty dataset also reports both flags, giving "- bof eof".
    std::string text = ds.IsEmpty() ? "-" : Name(ds);
    if (ds.Bof()) text += " bof";
    if (ds.Eof()) text += " eof";
    return text;
}

// Walks forward from the first record.
std::string Walk(TDataSet& ds) {
    std::string text;
    // The walk leaves the cursor at Eof on the last visible record, which later checks such as "D
    // eof" rely on.
    for (ds.First(); !ds.Eof(); ds.Next()) text += Name(ds);
    return text;
}

TEST(DataSetNavigationTest, MovesBetweenTheEnds) {
    auto ds = Letters("ABC");
    ds->Open();
    EXPECT_EQ(Where(*ds), "A bof");
    // moved is checked only for moveby rows. It holds the count MoveBy returns, which stops short
    // at an end: from A, moveby 5 over three rows reaches C and returns 2.
    struct Step {
        const char* op;
        int distance;  // for MoveBy
        const char* where;
        int moved;
    };
    // Each row is read from the state the previous row left. Next from C sets eof without moving,
    // and prior from C eof goes to B. Prior at A leaves "A bof", and moveby -9 from B returns -1
    // because only one step back exists. Bof shows after First or after a move cut short at the
    // start, but not after MoveBy(-2) from C reaches A.
    const Step steps[] = {
        {"next", 0, "B", 1},         {"next", 0, "C", 1},       {"next", 0, "C eof", 0},
        {"next", 0, "C eof", 0},     {"prior", 0, "B", -1},     {"first", 0, "A bof", 0},
        {"prior", 0, "A bof", 0},    {"moveby", 5, "C eof", 2}, {"moveby", -1, "B", -1},
        {"moveby", -9, "A bof", -1}, {"last", 0, "C eof", 0},   {"moveby", -2, "A", -2},
        {"moveby", 0, "A", 0},
    };
    for (const Step& step : steps) {
        const std::string op = step.op;
        int moved = 0;
        if (op == "next") {
            ds->Next();
        } else if (op == "prior") {
            ds->Prior();
        } else if (op == "first") {
            ds->First();
        } else if (op == "last") {
            ds->Last();
        } else {
            moved = ds->MoveBy(step.distance);
        }
        // The streamed op and distance identify which table row failed.
        EXPECT_EQ(Where(*ds), step.where) << op << " " << step.distance;
        if (op == "moveby") {
            EXPECT_EQ(moved, step.moved) << step.distance;
        }
    }
    // A final walk shows that the moves left all three rows in place.
    EXPECT_EQ(Walk(*ds), "ABC");
}

TEST(DataSetNavigationTest, EmptyAndClosedDatasets) {
    auto ds = Letters("");
    ds->Open();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(Where(*ds), "- bof eof");
    // Last, Next and MoveBy on no rows do not throw. MoveBy reports 0 steps and both flags stay
    // set.
    ds->Last();
    ds->Next();
    EXPECT_EQ(ds->MoveBy(3), 0);
    EXPECT_EQ(Where(*ds), "- bof eof");
    // With no current record the field reads null, the bookmark is empty, RecNo is -1 and Delete
    // throws EDatabaseError.
    EXPECT_TRUE(ds->FieldByName("NAME").IsNull());
    EXPECT_EQ(ds->GetBookmark(), "");
    EXPECT_EQ(ds->RecNo(), -1);
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_THROW(ds->Delete(), EDatabaseError);

    ds->Close();
    EXPECT_EQ(ds->FieldCount(), 0) << "fields made at Open go with Close";
    // Each operation is a capture-less lambda that unary + turns into a function pointer, so the
    // braced list deduces one element type. Each one must throw the closed-dataset error; one that
    // returns normally reaches ADD_FAILURE.
    for (auto op : {+[](TDataSet& d) { d.First(); }, +[](TDataSet& d) { d.Next(); },
                    +[](TDataSet& d) { d.Edit(); }, +[](TDataSet& d) { d.Append(); },
                    +[](TDataSet& d) { d.Post(); }, +[](TDataSet& d) { (void)d.RecordCount(); },
                    +[](TDataSet& d) { d.Refresh(); }}) {
        try {
            op(*ds);
            ADD_FAILURE() << "no error on a closed dataset";
        } catch (const EDatabaseError& e) {
            EXPECT_STREQ(e.what(), "Cannot perform this operation on a closed dataset");
        }
    }
    // RecNo still answers -1 on a closed dataset instead of throwing, and Cancel outside edit or
    // insert is accepted.
    EXPECT_EQ(ds->RecNo(), -1);
    ds->Cancel();  // nothing to cancel: no error
}

TEST(DataSetNavigationTest, FieldByNameIgnoresCaseAndNamesTheMissingField) {
    auto ds = Letters("A");
    ds->Open();
    // FieldByName matches names ignoring case and returns the same field object that FindField
    // gives. For a missing name FindField returns nullptr, while FieldByName throws with the name
    // in the message.
    EXPECT_EQ(&ds->FieldByName("name"), ds->FindField("NAME"));
    EXPECT_EQ(ds->FindField("PRICE"), nullptr);
    try {
        ds->FieldByName("PRICE");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'PRICE' not found");
    }
}

TEST(DataSetNavigationTest, BookmarksReturnToARecordFromAnywhere) {
    auto ds = Letters("ABCD");
    ds->Open();
    // From A, MoveBy(2) lands on C, whose RecNo is 3 because record numbers start at 1.
    ds->MoveBy(2);
    const TBookmark c = ds->GetBookmark();
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_TRUE(ds->BookmarkValid(c));
    ds->First();
    ds->GotoBookmark(c);
    EXPECT_EQ(Where(*ds), "C");
    ds->GotoBookmark("");  // does nothing
    EXPECT_EQ(Where(*ds), "C");

    ds->Last();
    ds->Next();  // Eof
    ds->GotoBookmark(c);
    EXPECT_EQ(Where(*ds), "C") << "going to a bookmark clears Eof";
    // Deleting C makes D current and leaves c naming a removed row. BookmarkValid then fails, and
    // GotoBookmark throws without moving.
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(c));
    EXPECT_THROW(ds->GotoBookmark(c), EDatabaseError);
    EXPECT_EQ(Where(*ds), "D") << "a failed jump leaves the cursor where it was";
}

TEST(DataSetNavigationTest, DeleteMovesToTheNextRecordOrThePreviousAtTheEnd) {
    auto ds = Letters("ABC");
    ds->Open();
    // From B, deleting B moves to the next row, C. Deleting C, now the last row, falls back to A,
    // and deleting A empties the dataset.
    ds->Next();
    ds->Delete();
    EXPECT_EQ(Where(*ds), "C");
    ds->Delete();
    EXPECT_EQ(Where(*ds), "A");
    ds->Delete();
    EXPECT_EQ(Where(*ds), "- bof eof");
    EXPECT_EQ(ds->RecordCount(), 0);
}

TEST(DataSetNavigationTest, FilterRecordHidesRecordsInEveryDirection) {
    auto ds = Letters("ABCDE");
    std::string asked;
    // The handler runs with the dataset in dsFilter state and records every name it is asked
    // about, so asked shows whether filtering ran at all.
    ds->OnFilterRecord = [&](TDataSet& d, bool& accept) {
        EXPECT_EQ(d.State(), dsFilter);
        asked += Name(d);
        accept = Name(d) != "A" && Name(d) != "C" && Name(d) != "E";
    };
    ds->Open();
    EXPECT_EQ(Walk(*ds), "ABCDE") << "the handler works only while Filtered";
    EXPECT_EQ(asked, "");

    // Turning filtering on repositions to the first accepted record, B.
    ds->SetFiltered(true);
    EXPECT_EQ(Where(*ds), "B bof") << "filtering goes to the first visible record";
    EXPECT_EQ(Walk(*ds), "BD");
    EXPECT_EQ(Where(*ds), "D eof") << "running off the end stays on the last visible record";
    ds->Prior();
    EXPECT_EQ(Where(*ds), "B");
    ds->Prior();
    EXPECT_EQ(Where(*ds), "B bof");
    ds->Last();
    EXPECT_EQ(Where(*ds), "D eof");
    // From D only B is visible before it, so MoveBy(-5) takes one step and returns -1.
    EXPECT_EQ(ds->MoveBy(-5), -1);

    // Deleting the last visible record goes back to the previous visible one.
    ds->Last();
    // Deleting D removes it from the table and not just from the view, so the unfiltered walk
    // later shows ABCE.
    ds->Delete();
    EXPECT_EQ(Where(*ds), "B");

    ds->SetFiltered(false);
    EXPECT_EQ(Walk(*ds), "ABCE");
}

TEST(DataSetNavigationTest, FilterThatRejectsAllLeavesAnEmptyView) {
    auto ds = Letters("AB");
    // A filter set before Open applies at Open. RecordCount still reports 2, counting the
    // underlying rows rather than the filtered view.
    ds->OnFilterRecord = [](TDataSet&, bool& accept) { accept = false; };
    ds->SetFiltered(true);
    ds->Open();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ds->RecordCount(), 2) << "the count is the cursor's own";
}

TEST(DataSetNavigationTest, FilterErrorDuringAMoveKeepsTheRecord) {
    auto ds = Letters("ABC");
    ds->Open();
    // The handler leaves accept untouched for A and B, and the first Next reaching B shows they
    // are accepted. Only reaching C throws.
    ds->OnFilterRecord = [](TDataSet& d, bool&) {
        if (Name(d) == "C") throw EDatabaseError("bad filter");
    };
    ds->SetFiltered(true);
    ds->Next();
    // The exception escapes Next and the cursor stays on B.
    EXPECT_THROW(ds->Next(), EDatabaseError);
    EXPECT_EQ(Where(*ds), "B");
}

TEST(DataSetNavigationTest, RefreshSeesChangesBehindTheCursor) {
    auto ds = Letters("AB");
    ds->Open();
    // ChangeStored writes behind the dataset, and the current record reads the new value with no
    // Refresh.
    ds->ChangeStored(0, 0, "X");
    EXPECT_EQ(Name(*ds), "X") << "the in-memory cursor reads through";
    ds->Next();
    // Both stored rows are removed while the cursor sits on B. Refresh must notice they are gone
    // and report the dataset empty.
    ds->RemoveStored(1);
    ds->RemoveStored(0);
    ds->Refresh();
    EXPECT_TRUE(ds->IsEmpty());
}

}  // namespace
