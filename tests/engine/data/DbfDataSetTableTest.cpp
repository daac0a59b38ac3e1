// TDbfDataSet: master/detail links, AddIndexTag, PackTable, ZapTable,
// FlushTable and the busy state.

#include <memory>

#include "tests/engine/data/DbfDataSetTestSupport.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxTag.h"
#include "engine/data/DataSource.h"
#include "engine/expr/ExpFunction.h"
#include "engine/expr/ExpUserDefFunction.h"
#include "engine/expr/ExpUserLink.h"
#include "engine/data/TableHandler.h"

namespace {

using DbfDataSetMasterDetailTest = DbfDataSetTestBase;
using DbfDataSetTableOpsTest = DbfDataSetTestBase;

// Fixture for master/detail tests. archiv_h is the master, and archiv holds the detail lines out
// of key order with one deleted line. SetUp builds an ARCHIV_ID tag for archiv and links detail_
// to the master through source_ before any test opens detail_.
class MasterDetail : public DbfDataSetTestBase {
protected:
    void SetUp() override {
        DbfDataSetTestBase::SetUp();
        MakeTable("archiv_h.dbf", {"ARCHIV_ID;N;8;0", "CLIENTS_ID;N;8;0", "NOTE;C;10;0"},
                  {{"ARCHIV_ID=1", "CLIENTS_ID=5", "NOTE=first"},
                   {"ARCHIV_ID=2", "CLIENTS_ID=5", "NOTE=second"},
                   {"ARCHIV_ID=3", "CLIENTS_ID=6", "NOTE=empty"}});
        MakeTable("archiv.dbf", {"ARCHIV_ID;N;8;0", "LINE;N;4;0", "GOODS;C;10;0"},
                  {{"ARCHIV_ID=2", "LINE=1", "GOODS=tea"},
                   {"ARCHIV_ID=1", "LINE=1", "GOODS=milk"},
                   {"ARCHIV_ID=2", "LINE=2", "GOODS=coffee"},
                   {"ARCHIV_ID=1", "LINE=2", "GOODS=bread"},
                   {"ARCHIV_ID=2", "LINE=3", "GOODS=sugar"},
                   {"*", "ARCHIV_ID=2", "LINE=4", "GOODS=gone"}});
        TDbfDataSet maker;
        OpenOn(maker, "archiv.dbf");
        // The tag has an empty FOR expression and the key archiv_id. It is built through a
        // separate dataset that is closed before master_ and detail_ open the table.
        maker.AddIndexTag("archiv.cdx", "archiv_id", false, true, "", "archiv_id");
        maker.Close();
        OpenOn(master_, "archiv_h.dbf");
        // source_ wraps master_. detail_ follows source_, and the master's ARCHIV_ID is matched
        // against the key of detail_'s active tag.
        source_.SetDataSet(&master_);
        detail_.SetMasterSource(&source_);
        detail_.SetMasterFields("ARCHIV_ID");
    }

    TDbfDataSet master_;
    TDataSource source_;
    TDbfDataSet detail_;
};

TEST_F(MasterDetail, DetailFollowsTheMasterAsItScrolls) {
    OpenOn(detail_, "archiv.dbf", {"archiv.cdx"}, "ARCHIV_ID");
    // The master starts on ARCHIV_ID 1, so the detail shows that key's two lines. Lines with equal
    // keys keep their physical order.
    EXPECT_EQ(Column(detail_, "GOODS"), (std::vector<std::string>{"milk", "bread"}));
    master_.Next();
    EXPECT_EQ(Column(detail_, "GOODS"), (std::vector<std::string>{"tea", "coffee", "sugar"}));
    master_.Next();
    // ARCHIV_ID 3 has no detail lines.
    EXPECT_TRUE(detail_.IsEmpty());
    master_.Prior();
    EXPECT_EQ(detail_.RecordCount(), 6);  // the inexact count is physical
    // The exact count counts only the range: three live lines for ARCHIV_ID 2, with the deleted
    // fourth left out.
    detail_.SetExactCount(true);
    EXPECT_EQ(detail_.RecordCount(), 3);
    // While the master inserts, the detail keeps its range.
    master_.Append();
    EXPECT_EQ(detail_.RecordCount(), 3);
    master_.Cancel();
    // A master without records: a detail without records.
    master_.SetFilter("ARCHIV_ID>100");
    master_.SetFiltered(true);
    EXPECT_TRUE(detail_.IsEmpty());
    master_.SetFiltered(false);
    // With the filter off the master is on a record with ARCHIV_ID 1, and its two lines show.
    EXPECT_EQ(detail_.RecordCount(), 2);
    // A disabled master removes the range.
    source_.SetEnabled(false);
    // With the source disabled the detail drops the range, and the exact count shows all five live
    // lines.
    EXPECT_EQ(detail_.RecordCount(), 5);
    source_.SetEnabled(true);
    EXPECT_EQ(detail_.RecordCount(), 2);
}

TEST_F(MasterDetail, AppendingADetailLineShowsInTheRange) {
    OpenOn(detail_, "archiv.dbf", {"archiv.cdx"}, "ARCHIV_ID");
    // The last master row, ARCHIV_ID 3, has no lines. A line posted with that key shows after
    // Refresh.
    master_.Last();
    EXPECT_TRUE(detail_.IsEmpty());
    detail_.Append();
    detail_.FieldByName("ARCHIV_ID").SetAsInteger(master_.FieldByName("ARCHIV_ID").AsInteger());
    detail_.FieldByName("GOODS").SetAsString("salt");
    detail_.Post();
    detail_.Refresh();
    EXPECT_EQ(Column(detail_, "GOODS"), std::vector<std::string>{"salt"});
}

TEST_F(MasterDetail, DetailWithoutIndexAndFieldMismatch) {
    // Without an active tag the link cannot be applied, and the error comes from the master's
    // scroll, not from the detail's open.
    OpenOn(detail_, "archiv.dbf", {"archiv.cdx"});
    EXPECT_EQ(MessageOf([&] { master_.Next(); }),
              "Master/Detail relation failed, no index open for archiv.dbf");
    detail_.Close();
    // Two master fields against a one-field tag key are refused at open, and the detail stays
    // closed.
    detail_.SetMasterFields("ARCHIV_ID;CLIENTS_ID");
    EXPECT_EQ(MessageOf([&] { OpenOn(detail_, "archiv.dbf", {"archiv.cdx"}, "ARCHIV_ID"); }),
              "Master/Detail relation failed, field missmatch for archiv.dbf");
    EXPECT_FALSE(detail_.Active());
}

TEST_F(MasterDetail, CircularLinksAreRefused) {
    // detailSource wraps detail_. Linking detail_ to it, or linking the master to it while detail_
    // already follows the master, would form a loop, so both are refused.
    TDataSource detailSource(&detail_);
    EXPECT_EQ(MessageOf([&] { detail_.SetMasterSource(&detailSource); }),
              "Circular datalinks are not allowed");
    EXPECT_EQ(MessageOf([&] { master_.SetMasterSource(&detailSource); }),
              "Circular datalinks are not allowed");
}

TEST_F(DbfDataSetMasterDetailTest, StringMasterFieldsMatchTheDetailKeyByPrefix) {
    // Codes A1 and A10 share a prefix, and the detail key is CODE+ITEM, so matching by key prefix
    // must still tell them apart.
    MakeTable("codes.dbf", {"CODE;C;4;0"}, {{"CODE=A1"}, {"CODE=A10"}, {"CODE=Б2"}});
    MakeTable("items.dbf", {"CODE;C;4;0", "ITEM;C;6;0"},
              {{"CODE=A10", "ITEM=x"},
               {"CODE=A1", "ITEM=b"},
               {"CODE=Б2", "ITEM=c"},
               {"CODE=A1", "ITEM=a"}});
    TDbfDataSet items;
    OpenOn(items, "items.dbf");
    items.AddIndexTag("items.cdx", "CODEITEM", false, true, "", "CODE+ITEM");
    items.Close();
    TDbfDataSet codes;
    OpenOn(codes, "codes.dbf");
    TDataSource source(&codes);
    items.SetMasterSource(&source);
    items.SetMasterFields("CODE");
    OpenOn(items, "items.dbf", {"items.cdx"}, "CODEITEM");
    // Master A1 gets only items a and b, sorted by ITEM under the CODE+ITEM key, and not A10's x.
    EXPECT_EQ(Column(items, "ITEM"), (std::vector<std::string>{"a", "b"}));
    codes.Next();
    EXPECT_EQ(Column(items, "ITEM"), std::vector<std::string>{"x"});
    codes.Next();
    EXPECT_EQ(Column(items, "ITEM"), std::vector<std::string>{"c"});
}

// --- AddIndexTag, pack, zap, flush ---------------------------------------------------------------

TEST_F(DbfDataSetTableOpsTest, AddIndexTagBuildsAndOpensTheTag) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "NAME");
    // Record 13 is current when the tag is built. Afterwards the NAME tag stays active and the
    // cursor goes to its first record, 12.
    ds.GotoBookmark("13");
    // BYPRICE goes into a second file, extra.cdx, with FOR PRICE>0. That file joins the open index
    // files, making two.
    ds.AddIndexTag("extra.cdx", "BYPRICE", true, true, "PRICE>0", "PRICE");
    EXPECT_EQ(ds.IndexName(), "NAME");  // the active tag stays
    EXPECT_EQ(ds.RecNo(), 12);          // then First
    EXPECT_EQ(ds.IndexFiles().size(), 2u);
    // Tag names are matched ignoring case.
    ds.SetIndexName("byprice");
    EXPECT_EQ(VisibleRecNos(ds).front(), 13);
    EXPECT_EQ(VisibleRecNos(ds).back(), 9);
    // An empty tag name cannot be found, so the message ends right after "tag ". The dataset stays
    // open on its current tag.
    EXPECT_EQ(MessageOf([&] { ds.AddIndexTag("extra.cdx", "", false, true, "", "ID"); }),
              "Cannot find index tag ");
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.IndexName(), "byprice");
}

// PROBE is a user-defined expression function that runs action and then returns its numeric first
// argument unchanged. A test can therefore act while an index key is being evaluated.
struct TProbe : TUserDefFunction {
    std::function<void()> action;
    std::string Name() const override { return "PROBE"; }
    TExpValue Evaluate(TExpFunction& call) override {
        if (action) action();
        return TExpValue::Numeric(call.Argument(0, TExpType::Number).number);
    }
};

TEST_F(DbfDataSetTableOpsTest, TheTableIsBusyWhileATagIsBuilt) {
    MakeTable("t.dbf", {"N;N;4;0"}, {{"N=3"}, {"N=1"}, {"N=2"}});
    TDbfDataSet ds;
    OpenOn(ds, "t.dbf");
    auto probe = std::make_shared<TProbe>();
    std::vector<std::string> seen;
    // During the key evaluation the table reports itself busy, and any RecordCount call throws;
    // the message is collected.
    probe->action = [&] {
        if (ds.Busy() != TDbfBusy::None) seen.push_back(MessageOf([&] { ds.RecordCount(); }));
    };
    ds.ExpressionLink().AddFunction(probe);
    ds.AddIndexTag("t.cdx", "N", false, true, "", "PROBE(N)");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "Table is busy building an index");
    // Busy is cleared once the build ends.
    EXPECT_EQ(ds.Busy(), TDbfBusy::None);
    probe->action = nullptr;
    ds.SetIndexName("N");
    // PROBE(N) equals N, so the tag orders by N: record 2 (N 1), record 3 (N 2), then record 1 (N
    // 3).
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{2, 3, 1}));
}

TEST_F(DbfDataSetTableOpsTest, PackLeavesHeaderKeptRecordsAndEofMarkAndRebuildsTags) {
    // Records 2 and 4 are deleted, so the pack keeps three.
    MakeTable("five.dbf", {"NAME;C;10;0", "N;N;3;0"},
              {{"NAME=e", "N=1"},
               {"*", "NAME=d", "N=2"},
               {"NAME=c", "N=3"},
               {"*", "NAME=b", "N=4"},
               {"NAME=a", "N=5"}});
    TDbfDataSet ds;
    OpenOn(ds, "five.dbf");
    ds.AddIndexTag("five.cdx", "NAME", false, true, "", "NAME");
    // The second tag is built with the third argument true and FOR N>1. After the pack it lists 5
    // and then 3, descending, and leaves out N=1.
    ds.AddIndexTag("five.cdx", "N", true, true, "N>1", "N");
    ds.Close();
    // The pack below needs full access, so the dataset is reopened with SetExclusive.
    ds.SetExclusive(true);
    ds.SetIndexName("NAME");
    ds.Open();
    std::vector<std::pair<TDbfStatus, int>> reports;
    // Status reports are collected, and total is the count of 5 records before packing.
    ds.OnStatus = [&](TDbfDataSet&, TDbfStatus status, int done, int total) {
        EXPECT_EQ(total, 5);
        reports.emplace_back(status, done);
    };
    ds.PackTable();
    // Start comes first, Progress 5 sits at index 5 and End comes last, seven reports in all.
    ASSERT_EQ(reports.size(), 7u);
    EXPECT_EQ(reports.front(), std::make_pair(TDbfStatus::Start, 0));
    EXPECT_EQ(reports[5], std::make_pair(TDbfStatus::Progress, 5));
    EXPECT_EQ(reports.back(), std::make_pair(TDbfStatus::End, 5));
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(Column(ds, "NAME"), (std::vector<std::string>{"a", "c", "e"}));
    ds.SetIndexName("N");
    EXPECT_EQ(Column(ds, "N"), (std::vector<std::string>{"5", "3"}));
    TTableHandler& handler = *ds.Handler();
    TCdxFile& cdx = handler.Indexes().File(0);
    // Each tag in the rebuilt file must match the packed table, which CheckCdxTag shows by
    // returning an empty result.
    for (int t = 0; t < cdx.TagCount(); ++t) {
        EXPECT_TRUE(CheckCdxTag(cdx.Tag(t), &handler.Source()).empty()) << cdx.Tag(t).Name();
    }
    const int headerLength = handler.File().HeaderLength();
    const int recordLength = handler.File().RecordLength();
    ds.Close();
    const std::string bytes = ReadBytes(Path("five.dbf"));
    // The file holds the header, three records and one end-of-file byte 0x1A.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(headerLength + 3 * recordLength + 1));
    EXPECT_EQ(bytes.back(), '\x1A');
    // Byte 4 is the low byte of the header's record count, now 3.
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 3);  // header count
}

TEST_F(DbfDataSetTableOpsTest, PackAndZapNeedFullAccess) {
    MakeTable("t.dbf", {"N;N;4;0"}, {{"N=1"}});
    TDbfDataSet ds;
    OpenOn(ds, "t.dbf");
    // Without SetExclusive the dataset is shared, so both operations refuse and name the full
    // path.
    EXPECT_EQ(MessageOf([&] { ds.PackTable(); }),
              "Pack requires full access to file " + Path("t.dbf"));
    EXPECT_EQ(MessageOf([&] { ds.ZapTable(); }),
              "Zap requires full access to file " + Path("t.dbf"));
}

TEST_F(DbfDataSetTableOpsTest, ZapWithMemoLeavesHeaderAndAnEmptyMemoFile) {
    MakeTable("memo.dbf", {"NAME;C;10;0", "INFO;M;10;0"},
              {{"NAME=a", "INFO=a long text " + std::string(2000, 'x')}, {"NAME=b", "INFO=b"}});
    TDbfDataSet ds;
    ds.SetExclusive(true);
    OpenOn(ds, "memo.dbf");
    EXPECT_EQ(ds.FieldByName("INFO").AsString().substr(0, 11), "a long text");
    ds.AddIndexTag("memo.cdx", "NAME", false, true, "", "NAME");
    ds.SetIndexName("NAME");
    // ZapTable removes every record while the NAME tag is active.
    ds.ZapTable();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.RecordCount(), 0);
    // The header length is kept to check the file size after the second zap.
    const int headerLength = ds.Handler()->File().HeaderLength();
    // After the zap an append gets record number 1, and its memo is written to the emptied memo
    // file and read back after reopening.
    ds.Append();
    ds.FieldByName("NAME").SetAsString("new");
    ds.FieldByName("INFO").SetAsString("memo again");
    ds.Post();
    EXPECT_EQ(VisibleRecNos(ds), std::vector<int>{1});
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.FieldByName("INFO").AsString(), "memo again");
    ds.ZapTable();
    ds.Close();
    // After a zap only the header and the end mark 0x1A remain, and the memo file is cut to 512
    // bytes.
    EXPECT_EQ(ReadBytes(Path("memo.dbf")).size(), static_cast<size_t>(headerLength + 1));
    EXPECT_EQ(ReadBytes(Path("memo.dbf")).back(), '\x1A');
    EXPECT_EQ(ReadBytes(Path("memo.fpt")).size(), 512u);
}

TEST_F(DbfDataSetTableOpsTest, FlushTableAndAutoFlushWriteEverything) {
    MakeTable("t.dbf", {"N;N;4;0"}, {{"N=1"}});
    TDbfDataSet ds;
    // AutoFlush is set before Open.
    ds.SetAutoFlush(true);
    OpenOn(ds, "t.dbf");
    ds.AddIndexTag("t.cdx", "N", false, true, "", "N");
    ds.SetIndexName("N");
    ds.Append();
    // N 0 sorts before the existing N 1, giving the order 2, 1.
    ds.FieldByName("N").SetAsInteger(0);
    ds.Post();
    ds.FlushTable();
    // After FlushTable, the header record count in byte 4 already reads 2 from the file.
    EXPECT_EQ(static_cast<unsigned char>(ReadBytes(Path("t.dbf"))[4]), 2);
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{2, 1}));
    // The SetUserID value lands in header byte 20 at the next flush.
    ds.SetUserID(77);
    ds.FlushTable();
    EXPECT_EQ(static_cast<unsigned char>(ReadBytes(Path("t.dbf"))[20]), 77);
}

}  // namespace
