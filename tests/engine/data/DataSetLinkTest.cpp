/*
 * Checks how TDataLink objects are told about dataset changes through a TDataSource, and how
 * TMasterDataLink ties a detail dataset to its master. RecordingLink logs each notification it
 * receives, so a test can compare the exact sequence that a dataset call produces. The tests cover
 * several cases: the notifications of each call, nested DisableControls and which links it
 * silences, switching or disabling a source, and destroying the objects in any order. They also
 * cover a detail filtered by its master's current ID and the refusal of circular links.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/engine/data/MemDataSet.h"
#include "engine/data/DataLink.h"
#include "engine/data/DataSource.h"
#include "engine/base/Exception.h"
#include "engine/data/MasterDataLink.h"

namespace {

// Writes every notification it gets into log, space-separated.
class RecordingLink : public TDataLink {
public:
    std::string log;

protected:
    // Entries are space-separated with no leading space, so logs compare as plain strings.
    void Add(const std::string& text) { log += (log.empty() ? "" : " ") + text; }
    void ActiveChanged() override { Add(Active() ? "active" : "inactive"); }
    void EditingChanged() override { Add(Editing() ? "editing" : "browsing"); }
    void DataSetChanged() override { Add("changed"); }
    void DataSetScrolled(int distance) override { Add("scrolled " + std::to_string(distance)); }
    void LayoutChanged() override { Add("layout"); }
    void RecordChanged(TField* field) override {
        // A null field means the whole record changed and is logged as *.
        Add("record " + (field ? field->FieldName() : "*"));
    }
    void UpdateData() override { Add("update"); }
};

std::unique_ptr<TMemDataSet> Letters() {
    return std::make_unique<TMemDataSet>(std::vector<TFieldDef>{{"NAME", ftString, 10}},
                                         std::vector<TMemDataSet::Row>{{"A"}, {"B"}, {"C"}});
}

TEST(DataSetLinkTest, LinksHearOfEveryChange) {
    auto ds = Letters();
    // The source and link are attached before Open, so the first step hears the activation.
    TDataSource source(ds.get());
    RecordingLink link;
    link.SetDataSource(&source);
    struct Step {
        std::function<void(TDataSet&)> action;
        const char* heard;
    };
    // MoveBy(5) from B can reach only C, so the reported distance is the rows actually moved;
    // First reports a general change instead of a scroll; Post asks links to write pending input
    // before the state goes back to browse; the last Next runs on a closed dataset and no link
    // hears anything.
    const Step steps[] = {
        {[](TDataSet& d) { d.Open(); }, "active"},
        {[](TDataSet& d) { d.Next(); }, "scrolled 1"},
        {[](TDataSet& d) { d.MoveBy(5); }, "scrolled 1"},
        {[](TDataSet& d) { d.First(); }, "changed"},
        {[](TDataSet& d) { d.Edit(); }, "editing record *"},
        {[](TDataSet& d) { d.FieldByName("NAME").SetAsString("X"); }, "record NAME"},
        {[](TDataSet& d) { d.Post(); }, "update browsing changed"},
        {[](TDataSet& d) { d.Append(); }, "editing changed"},
        {[](TDataSet& d) { d.Cancel(); }, "browsing changed"},
        {[](TDataSet& d) { d.Delete(); }, "changed"},
        {[](TDataSet& d) { d.FieldByName("NAME").SetDisplayLabel("Name"); }, "layout"},
        {[](TDataSet& d) { d.Close(); }, "inactive"},
        {[](TDataSet& d) {
             d.Next();
             (void)d;
         },
         ""},
    };
    // Steps share one dataset and run in order, each starting from the state the previous one
    // left; log is cleared first, so each step sees only its own notifications.
    for (const Step& step : steps) {
        link.log.clear();
        // Errors are ignored because only the notifications matter here; the final Next on the
        // closed dataset relies on this.
        try {
            step.action(*ds);
        } catch (const EDatabaseError&) {
        }
        EXPECT_EQ(link.log, step.heard);
    }
}

TEST(DataSetLinkTest, DisabledControlsHearOneChangeAtTheEnd) {
    auto ds = Letters();
    TDataSource source(ds.get());
    RecordingLink visual, detail;
    visual.SetDataSource(&source);
    // A link marked as no visual control is still told everything while controls are disabled.
    detail.SetVisualControl(false);
    detail.SetDataSource(&source);
    ds->Open();
    visual.log.clear();
    detail.log.clear();

    // DisableControls nests: two calls need two EnableControls before visual links hear again.
    ds->DisableControls();
    ds->DisableControls();
    EXPECT_TRUE(ds->ControlsDisabled());
    ds->Next();
    ds->Edit();
    ds->FieldByName("NAME").SetAsString("X");
    ds->Post();
    ds->EnableControls();
    EXPECT_TRUE(ds->ControlsDisabled());
    EXPECT_EQ(visual.log, "update") << "only the request to write pending input";
    // The last EnableControls replaces all the held-back notifications with a single changed.
    ds->EnableControls();
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(visual.log, "update changed");
    EXPECT_EQ(detail.log, "scrolled 1 editing record * record NAME update browsing changed changed")
        << "a link that is no visual control keeps hearing everything";

    // A state change made while disabled is told when enabled.
    visual.log.clear();
    // Edit while disabled is held back; enabling reports the state change as editing before the
    // single changed.
    ds->DisableControls();
    ds->Edit();
    ds->EnableControls();
    EXPECT_EQ(visual.log, "editing changed");
    ds->Cancel();

    // Closing is never held back: links must let go of the fields.
    visual.log.clear();
    // Close is reported at once even while disabled; the reopen is held back until the last
    // EnableControls and is then told as active followed by changed.
    ds->DisableControls();
    ds->Close();
    EXPECT_EQ(visual.log, "inactive");
    ds->Open();
    ds->EnableControls();
    EXPECT_EQ(visual.log, "inactive active changed");
    ds->EnableControls();  // unbalanced: ignored
}

TEST(DataSetLinkTest, DataSourceSwitchesAndEvents) {
    auto first = Letters();
    auto second = Letters();
    first->Open();
    TDataSource source;
    std::string events;
    // s.State() is printed as its integer value.
    source.OnStateChange = [&](TDataSource& s) {
        events += "state" + std::to_string(s.State()) + " ";
    };
    source.OnDataChange = [&](TDataSource&, TField* f) {
        events += f ? f->FieldName() + " " : "data ";
    };
    RecordingLink link;
    link.SetDataSource(&source);
    EXPECT_FALSE(link.Active());
    // Setting an open dataset activates the link; disabling the source deactivates it and hides
    // later scrolls; switching to the closed second dataset leaves it inactive.
    source.SetDataSet(first.get());
    EXPECT_TRUE(link.Active());
    first->Next();
    source.SetEnabled(false);
    EXPECT_FALSE(link.Active());
    first->Next();  // not heard
    source.SetEnabled(true);
    source.SetDataSet(second.get());  // closed
    EXPECT_EQ(link.log, "active scrolled 1 inactive active inactive");
    EXPECT_EQ(events, "state1 data state0 state1 state0 ");

    second->Open();
    // With AutoEdit on, Edit through the link puts the dataset into dsEdit and returns true; with
    // AutoEdit off it returns false.
    EXPECT_TRUE(link.Edit()) << "a link may start editing through its source";
    EXPECT_EQ(second->State(), dsEdit);
    second->Cancel();
    source.SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
}

TEST(DataSetLinkTest, ObjectsMayBeDestroyedInAnyOrder) {
    auto ds = Letters();
    auto source = std::make_unique<TDataSource>(ds.get());
    auto link = std::make_unique<RecordingLink>();
    link->SetDataSource(source.get());
    ds->Open();
    // Destroying the dataset clears the source's pointer and deactivates the link; destroying the
    // source then clears the link's pointer.
    ds.reset();
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_FALSE(link->Active());
    source.reset();
    EXPECT_EQ(link->DataSource(), nullptr);
    link.reset();

    auto other = Letters();
    {
        // The source and link are destroyed at the end of this block while the dataset lives on,
        // so the later Open and Next must not reach them.
        TDataSource s(other.get());
        RecordingLink l;
        l.SetDataSource(&s);
    }
    other->Open();
    other->Next();  // the source and link are gone: nothing to tell
}

// A detail that shows the rows of the current master row: MASTER = master's ID.
class DetailDataSet : public TMemDataSet {
public:
    // The detail filters its rows by masterId, which is refreshed when the master's current row
    // changes; the link's first field is the master's ID.
    DetailDataSet()
        : TMemDataSet({{"MASTER", ftInteger}, {"ITEM", ftString, 10}},
                      {{1, "a"}, {1, "b"}, {2, "c"}, {3, "d"}}),
          link(*this) {
        // A null master ID becomes -1, which matches no row; First moves to the first row that
        // passes the new filter.
        link.OnMasterChange = [this] {
            ++changes;
            masterId = link.Fields()[0]->IsNull() ? -1 : link.Fields()[0]->AsInteger();
            SetFiltered(true);
            First();
        };
        // When the master closes, the filter is switched off, so the detail shows every row again.
        link.OnMasterDisable = [this] {
            masterId = 0;
            SetFiltered(false);
        };
        OnFilterRecord = [this](TDataSet& d, bool& accept) {
            accept = d.FieldByName("MASTER").AsInteger() == masterId;
        };
    }
    ~DetailDataSet() override { CloseOnDestroy(); }
    TDataSource* GetDataSource() const override { return link.DataSource(); }

    std::string Items() {
        std::string text;
        // Walks the filtered rows from First and leaves the cursor at Eof.
        for (First(); !Eof(); Next()) text += FieldByName("ITEM").AsString();
        return text;
    }

    TMasterDataLink link;
    int masterId = 0;
    int changes = 0;
};

TEST(DataSetLinkTest, DetailFollowsItsMaster) {
    TMemDataSet master({{"ID", ftInteger}}, {{1}, {2}, {3}, {4}});
    TDataSource masterSource(&master);
    DetailDataSet detail;
    detail.link.SetFieldNames("ID");
    detail.link.SetDataSource(&masterSource);
    // The detail opens while the master is still closed; opening the master then fires the master
    // change that filters to ID 1.
    detail.Open();
    master.Open();
    EXPECT_EQ(detail.Items(), "ab");
    master.Next();
    EXPECT_EQ(detail.Items(), "c");
    // ID 4 has no detail rows, so the list is empty.
    master.Last();
    EXPECT_EQ(detail.Items(), "");

    // A master walked with its controls disabled does not drag the detail along.
    detail.changes = 0;
    // While the master's controls are disabled, the detail hears nothing, so the walk and the
    // MoveBy(-1) cause no change; enabling them fires one change for the row the master is left
    // on, whose detail is d.
    master.DisableControls();
    for (master.First(); !master.Eof(); master.Next()) {
    }
    master.MoveBy(-1);
    EXPECT_EQ(detail.changes, 0);
    master.EnableControls();
    EXPECT_EQ(detail.changes, 1);
    EXPECT_EQ(detail.Items(), "d");

    // The detail's edit is posted before the master leaves its record.
    detail.First();
    // The pending edit of d is posted when the master moves, before the filter changes, so row 3
    // stores D.
    detail.Edit();
    detail.FieldByName("ITEM").SetAsString("D");
    master.First();
    EXPECT_EQ(detail.State(), dsBrowse);
    EXPECT_EQ(detail.Column(1)[3], TFieldValue("D"));

    // Closing the master resets masterId to 0 and turns the filter off, so all four rows show,
    // including the posted D.
    master.Close();
    EXPECT_EQ(detail.masterId, 0);
    EXPECT_EQ(detail.Items(), "abcD");
}

TEST(DataSetLinkTest, CircularLinksAreRefused) {
    DetailDataSet a, b;
    TDataSource sourceA(&a), sourceB(&b);
    // Each detail is also a master through its own source; both links match on MASTER.
    a.link.SetFieldNames("MASTER");
    b.link.SetFieldNames("MASTER");
    auto errorOf = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const EDatabaseError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Linking a to its own source would make a its own master.
    EXPECT_EQ(errorOf([&] { a.link.SetDataSource(&sourceA); }),
              "Circular datalinks are not allowed");
    b.link.SetDataSource(&sourceA);  // b follows a
    // With b already following a, making a follow b would close a loop; the refusal leaves a
    // unlinked.
    EXPECT_EQ(errorOf([&] { a.link.SetDataSource(&sourceB); }),
              "Circular datalinks are not allowed");
    EXPECT_EQ(a.link.DataSource(), nullptr);
    // b follows sourceA, so pointing sourceA at b would make b its own master; the source keeps a.
    EXPECT_EQ(errorOf([&] { sourceA.SetDataSet(&b); }), "Circular datalinks are not allowed");
    EXPECT_EQ(sourceA.DataSet(), &a);
}

}  // namespace
