// A batch of record writes under one table lock and held index locks: the
// writes go through as without it, another user is kept out of the records
// and still sees every record's keys as they go in; with a record held by
// another user the batch holds nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/TableHandler.h"
#include "engine/data/TableWriteBatch.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxTag.h"
#include "tests/engine/data/DbfDataSetTestSupport.h"

namespace {

class TableWriteBatchTest : public DbfDataSetTestBase {
protected:
    void SetUp() override {
        DbfDataSetTestBase::SetUp();
        CopyPriceSmall();
        OpenOn(a_, "price_small.dbf", {"price_small.cdx"}, "NAME");
        OpenOn(b_, "price_small.dbf", {"price_small.cdx"}, "ORDER");
    }
    void PutOrder(TDbfDataSet& ds, int recNo, int order) {
        ds.GotoBookmark(std::to_string(recNo));
        ds.Edit();
        ds.FieldByName("ORDER").SetAsInteger(order);
        ds.Post();
    }
    std::string TableHeader() { return ReadBytes(Path("price_small.dbf")).substr(0, 32); }
    std::string ChangeCounter() { return ReadBytes(Path("price_small.cdx")).substr(8, 4); }
    // The records b's ORDER tag (ORDER>0) holds, in key order.
    std::vector<int> OrderedRecords() {
        b_.Refresh();
        std::vector<int> records;
        for (b_.First(); !b_.Eof(); b_.Next()) records.push_back(b_.RecNo());
        return records;
    }
    // The ORDER tag, the one the writes change, against the table (the
    // fixture's NAME tag was built with another upper case of one letter).
    void ExpectOrderTagInStep(TDbfDataSet& ds) {
        TTableHandler& handler = *ds.Handler();
        EXPECT_EQ(CheckCdxTag(handler.Indexes().FindTag("ORDER"), &handler.Source()),
                  std::vector<std::string>{});
    }

    TDbfDataSet a_;
    TDbfDataSet b_;
};

TEST_F(TableWriteBatchTest, WritesUnderOneLockAndTheOtherUserSeesEachRecord) {
    // What the ORDER tag holds once records 1 to 20 are emptied and 7 ordered.
    std::vector<int> expected{7};
    for (int recNo : OrderedRecords())
        if (recNo > 20) expected.push_back(recNo);
    std::sort(expected.begin(), expected.end());
    const auto sorted = [](std::vector<int> records) {
        std::sort(records.begin(), records.end());
        return records;
    };
    const std::string header = TableHeader();
    {
        TTableWriteBatch batch(*a_.Handler());
        ASSERT_TRUE(batch.Held());
        for (int recNo = 1; recNo <= 20; ++recNo) {
            const std::string counter = ChangeCounter();
            const std::vector<int> before = OrderedRecords();
            PutOrder(a_, recNo, 0);
            // A record that leaves the tag is announced at once.
            if (std::find(before.begin(), before.end(), recNo) != before.end()) {
                EXPECT_NE(ChangeCounter(), counter) << recNo;
            }
        }
        PutOrder(a_, 7, 700);
        // An edit given up under the lock still gets the record back.
        a_.GotoBookmark("21");
        const int held = a_.FieldByName("ORDER").AsInteger();
        a_.Edit();
        a_.FieldByName("ORDER").SetAsInteger(held + 1);
        a_.Cancel();
        EXPECT_EQ(a_.FieldByName("ORDER").AsInteger(), held);
        a_.Edit();
        EXPECT_EQ(a_.FieldByName("ORDER").AsInteger(), held);
        a_.Cancel();
        // The other user reads the tag as it is now and the new values, but
        // cannot edit; the header waits for the end of the batch.
        EXPECT_EQ(sorted(OrderedRecords()), expected);
        b_.GotoBookmark("7");
        EXPECT_EQ(b_.FieldByName("ORDER").AsInteger(), 700);
        EXPECT_EQ(MessageOf([&] { b_.Edit(); }), "Record is locked by another user");
        EXPECT_EQ(TableHeader(), header);
    }
    EXPECT_NE(TableHeader(), header);
    EXPECT_EQ(sorted(OrderedRecords()), expected);
    PutOrder(b_, 7, 5);
    a_.GotoBookmark("7");
    EXPECT_EQ(a_.FieldByName("ORDER").AsInteger(), 5);
    ExpectOrderTagInStep(a_);
    ExpectOrderTagInStep(b_);
}

TEST_F(TableWriteBatchTest, HoldsNothingWhileAnotherUserHoldsARecord) {
    b_.GotoBookmark("3");
    b_.Edit();
    {
        TTableWriteBatch batch(*a_.Handler());
        EXPECT_FALSE(batch.Held());
        PutOrder(a_, 5, 9);
        a_.GotoBookmark("3");
        EXPECT_EQ(MessageOf([&] { a_.Edit(); }), "Record is locked by another user");
    }
    b_.Cancel();
    PutOrder(b_, 3, 8);
    b_.GotoBookmark("5");
    EXPECT_EQ(b_.FieldByName("ORDER").AsInteger(), 9);
    ExpectOrderTagInStep(a_);
}

}  // namespace
