/*
 * Checks the order in which TDataSet fires its Before, After, scroll and new-record events, and
 * what happens when a handler throws. LogEvents hooks every event into one string, so the events
 * of a whole operation can be compared with an expected sequence. The table-driven tests open a
 * fresh dataset, prepare it, install the log only after that, and then run one action. Other tests
 * check four things: a throwing Before handler leaves the state, the current field and the stored
 * column as they were; OnNewRecord defaults do not count as a modification; a failing new-record
 * handler cancels the insert; and a failed Open leaves the dataset closed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/engine/data/MemDataSet.h"
#include "engine/base/Exception.h"

namespace {

// Unlike the edit tests, Goods here returns the dataset closed, with two rows A/1 and B/2, so each
// test decides when to open it.
std::unique_ptr<TMemDataSet> Goods() {
    return std::make_unique<TMemDataSet>(
        std::vector<TFieldDef>{{"NAME", ftString, 10}, {"QTY", ftInteger}},
        std::vector<TMemDataSet::Row>{{"A", 1}, {"B", 2}});
}

// Records every event of the dataset into log, space-separated.
void LogEvents(TDataSet& ds, std::string& log) {
    // on captures log by reference and the event name by value; the name points at a string
    // literal, so it stays valid for the handler's life. The first entry gets no leading space.
    auto on = [&log](const char* name) {
        return [&log, name](TDataSet&) { log += log.empty() ? name : std::string(" ") + name; };
    };
    ds.BeforeOpen = on("BeforeOpen");
    ds.AfterOpen = on("AfterOpen");
    ds.BeforeClose = on("BeforeClose");
    ds.AfterClose = on("AfterClose");
    ds.BeforeEdit = on("BeforeEdit");
    ds.AfterEdit = on("AfterEdit");
    ds.BeforeInsert = on("BeforeInsert");
    ds.AfterInsert = on("AfterInsert");
    ds.BeforePost = on("BeforePost");
    ds.AfterPost = on("AfterPost");
    ds.BeforeCancel = on("BeforeCancel");
    ds.AfterCancel = on("AfterCancel");
    ds.BeforeDelete = on("BeforeDelete");
    ds.AfterDelete = on("AfterDelete");
    ds.BeforeScroll = on("BeforeScroll");
    ds.AfterScroll = on("AfterScroll");
    ds.OnNewRecord = on("OnNewRecord");
}

TEST(DataSetEventsTest, OperationsFireTheirEventsInOrder) {
    struct Case {
        const char* name;
        std::function<void(TDataSet&)> prepare;
        std::function<void(TDataSet&)> action;
        const char* events;
    };
    auto none = [](TDataSet&) {};
    auto edit = [](TDataSet& d) {
        d.Edit();
        d.FieldByName("QTY").SetAsInteger(5);
    };
    // Each case's events string is the exact space-separated log; an empty string means the action
    // fires nothing.
    const Case cases[] = {
        {"open", [](TDataSet& d) { d.Close(); }, [](TDataSet& d) { d.Open(); },
         "BeforeOpen AfterOpen AfterScroll"},
        {"close", none, [](TDataSet& d) { d.Close(); }, "BeforeClose AfterClose"},
        {"append and post", none,
         [](TDataSet& d) {
             // Append moves the cursor to the new record, so its scroll events wrap OnNewRecord
             // and AfterInsert inside the insert events.
             d.Append();
             d.FieldByName("NAME").SetAsString("N");
             d.Post();
         },
         "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforePost AfterPost"},
        {"edit and post", none,
         [](TDataSet& d) {
             d.Edit();
             d.Post();
         },
         "BeforeEdit AfterEdit BeforePost AfterPost"},
        {"cancel", edit, [](TDataSet& d) { d.Cancel(); }, "BeforeCancel AfterCancel"},
        {"next", none, [](TDataSet& d) { d.Next(); }, "BeforeScroll AfterScroll"},
        {"next posts first", edit, [](TDataSet& d) { d.Next(); },
         "BeforePost AfterPost BeforeScroll AfterScroll"},
        {"next at the end",
         [](TDataSet& d) {
             // Last then Next leaves the cursor at Eof; a further Next cannot move and fires no
             // events at all.
             d.Last();
             d.Next();
         },
         [](TDataSet& d) { d.Next(); }, ""},
        {"delete", none, [](TDataSet& d) { d.Delete(); },
         "BeforeDelete BeforeScroll AfterDelete AfterScroll"},
        {"bookmark", none, [](TDataSet& d) { d.GotoBookmark(d.GetBookmark()); },
         "BeforeScroll AfterScroll"},
    };
    // LogEvents runs after prepare, so events fired while preparing, such as the Edit in the edit
    // helper, are not logged.
    for (const Case& c : cases) {
        std::string log;  // outlives the dataset, which closes when destroyed
        auto ds = Goods();
        ds->Open();
        c.prepare(*ds);
        LogEvents(*ds, log);
        c.action(*ds);
        EXPECT_EQ(log, c.events) << c.name;
        log.clear();
    }
}

TEST(DataSetEventsTest, AnExceptionInABeforeEventAbortsTheOperation) {
    struct Case {
        const char* name;
        // A pointer to member picks which event handler the case replaces, so one loop covers
        // every Before event.
        TDataSet::TDataSetNotifyEvent TDataSet::*event;
        std::function<void(TMemDataSet&)> action;
        TDataSetState state;  // afterwards
        const char* current;  // NAME afterwards
        const char* stored;   // NAME column afterwards
    };
    // Edits row A's NAME to X without posting, so a case can tell whether the buffer or the stored
    // row holds X.
    auto editX = [](TMemDataSet& d) {
        d.Edit();
        d.FieldByName("NAME").SetAsString("X");
    };
    const Case cases[] = {
        {"edit", &TDataSet::BeforeEdit, [](TMemDataSet& d) { d.Edit(); }, dsBrowse, "A", "AB"},
        {"post", &TDataSet::BeforePost,
         [&](TMemDataSet& d) {
             editX(d);
             d.Post();
         },
         dsEdit, "X", "AB"},
        {"cancel", &TDataSet::BeforeCancel,
         [&](TMemDataSet& d) {
             editX(d);
             d.Cancel();
         },
         dsEdit, "X", "AB"},
        {"delete", &TDataSet::BeforeDelete, [](TMemDataSet& d) { d.Delete(); }, dsBrowse, "A",
         "AB"},
        {"insert", &TDataSet::BeforeInsert, [](TMemDataSet& d) { d.Append(); }, dsBrowse, "A",
         "AB"},
        {"scroll", &TDataSet::BeforeScroll, [](TMemDataSet& d) { d.Next(); }, dsBrowse, "A", "AB"},
        // The edit is posted before the scroll is refused: a refused move
        // keeps the record, not the unsaved value.
        {"scroll after an edit", &TDataSet::BeforeScroll,
         [&](TMemDataSet& d) {
             editX(d);
             d.Last();
         },
         dsBrowse, "X", "XB"},
        // Destroying the dataset afterwards still closes it, without raising.
        {"close", &TDataSet::BeforeClose, [](TMemDataSet& d) { d.Close(); }, dsBrowse, "A", "AB"},
    };
    for (const Case& c : cases) {
        auto ds = Goods();
        ds->Open();
        (*ds.*c.event) = [](TDataSet&) { throw EDatabaseError("refused"); };
        // The installed handler throws EDatabaseError("refused"); the action must pass it on
        // unchanged, and reaching ADD_FAILURE means the event never fired.
        try {
            c.action(*ds);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EDatabaseError& e) {
            EXPECT_STREQ(e.what(), "refused") << c.name;
        }
        EXPECT_EQ(ds->State(), c.state) << c.name;
        // current reads the record buffer and stored reads the rows; they differ only while an
        // edit is pending, as in the post and cancel cases.
        EXPECT_EQ(ds->FieldByName("NAME").AsString(), c.current) << c.name;
        std::string stored;
        for (const TFieldValue& v : ds->Column(0)) stored += v.Text();
        EXPECT_EQ(stored, c.stored) << c.name;
    }
    // Open is checked outside the loop because the loop needs an open dataset; a refused
    // BeforeOpen leaves Active false.
    auto ds = Goods();
    ds->BeforeOpen = [](TDataSet&) { throw EDatabaseError("refused"); };
    EXPECT_THROW(ds->Open(), EDatabaseError);
    EXPECT_FALSE(ds->Active());
}

TEST(DataSetEventsTest, NewRecordDefaultsAreNoModification) {
    auto ds = Goods();
    // OnNewRecord writes defaults during Append; writes made there do not set Modified.
    ds->OnNewRecord = [](TDataSet& d) {
        d.FieldByName("QTY").SetAsInteger(1);
        d.FieldByName("NAME").SetAsString("new");
    };
    ds->Open();
    ds->Append();
    EXPECT_FALSE(ds->Modified());
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "new");
    ds->First();  // an untouched new record is dropped
    EXPECT_EQ(ds->RecordCount(), 2);
    ds->Append();
    ds->Post();  // but an explicit Post keeps it
    EXPECT_EQ(ds->RecordCount(), 3);
    // Column 1 is QTY, and index 2 is the appended third row, which holds the default 1.
    EXPECT_EQ(ds->Column(1)[2], TFieldValue(1));
}

TEST(DataSetEventsTest, FailingNewRecordHandlerCancelsTheInsert) {
    auto ds = Goods();
    ds->Open();
    ds->Next();
    // The handler throws after Insert has created the blank record, so the insert is cancelled and
    // the cursor returns to B; cancels counts those cancellations.
    ds->OnNewRecord = [](TDataSet&) { throw EDatabaseError("no defaults"); };
    EXPECT_THROW(ds->Insert(), EDatabaseError);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "B");
    EXPECT_EQ(ds->cancels, 1);
}

TEST(DataSetEventsTest, FailedOpenLeavesTheDatasetClosed) {
    auto ds = Goods();
    // With failOpen set, Open raises and FieldCount is 0 afterwards, so no fields remain from the
    // failed attempt.
    ds->failOpen = true;
    EXPECT_THROW(ds->Open(), EDatabaseError);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->FieldCount(), 0);

    // A handler failing while the first record is fetched closes it again.
    ds->failOpen = false;
    // With filtering on, OnFilterRecord is called for the first row, so this throw reaches the
    // caller of Open.
    ds->OnFilterRecord = [](TDataSet&, bool&) { throw EDatabaseError("bad filter"); };
    ds->SetFiltered(true);
    EXPECT_THROW(ds->Open(), EDatabaseError);
    EXPECT_FALSE(ds->Active());
    // With filtering off, the throwing handler is not called, so the same dataset opens on A.
    ds->SetFiltered(false);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "A");
}

}  // namespace
