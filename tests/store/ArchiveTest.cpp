// The archive of sent orders: writing an order into it, the purges, one
// client's view, deleting headers with their lines, loading an entry back.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "common/DateTime.h"
#include "common/MessageBox.h"
#include "tests/store/OrderTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Each test starts from a fresh demo installation with 50 price rows and a DM built on it.
class Archive : public ::testing::Test {
protected:
    TStoreFixture f{DemoInstallation(50)};
    // Members initialize in declaration order, so f exists before Create is called on it.
    TDM& dm = f.Create();

    // An order with quantities in rows 3 and 7, opened with the ordered
    // rows only and archived; returns its number.
    std::string ArchiveOrder(int first = 2, int second = 5) {
        // Whatever order is current is closed first, so the quantities go into a new order rather
        // than an open one.
        dm.CloseCurrentOrder(false);
        dm.NewOrder(false);
        SetQuantity(dm, 3, first);
        SetQuantity(dm, 7, second);
        const std::string number = dm.CurrentOrder();
        // Reopening with 1 leaves only the ordered rows, the ones ArchivePreparedOrder turns into
        // archive lines.
        dm.OpenOrder(number, 1);
        dm.ArchivePreparedOrder();
        return number;
    }
    // A header written directly, with one line.
    void AddHeader(int client, int id, double date, bool closed) {
        dm.hdsArchivH.Append();
        dm.hdsArchivH.FieldByName("CLIENTS_ID").SetAsInteger(client);
        dm.hdsArchivH.FieldByName("ARCHIV_ID").SetAsInteger(id);
        dm.hdsArchivH.FieldByName("DATE").SetAsDateTime(date);
        dm.hdsArchivH.FieldByName("CLOSED").SetAsBoolean(closed);
        dm.hdsArchivH.Post();
        dm.hdsArchiv.Append();
        dm.hdsArchiv.FieldByName("ARCHIV_ID").SetAsInteger(id);
        dm.hdsArchiv.FieldByName("ID").SetAsString("X" + std::to_string(id));
        dm.hdsArchiv.Post();
        // Written through at once, so LineCount, which opens ARCHIV.DBF on its own, sees the line.
        dm.hdsArchiv.FlushTable();
    }
    // ARCHIV_IDs of the headers shown, in the dataset's order.
    std::vector<int> Shown() {
        std::vector<int> ids;
        for (dm.hdsArchivH.First(); !dm.hdsArchivH.Eof(); dm.hdsArchivH.Next())
            ids.push_back(dm.hdsArchivH.FieldByName("ARCHIV_ID").AsInteger());
        return ids;
    }
    // Number of lines in ARCHIV, read from the file.
    int LineCount() {
        // A separate dataset on the file counts what was written to disk rather than what
        // hdsArchiv shows under its current header.
        TDbfDataSet lines;
        lines.SetDatabaseName(f.Folder().string());
        lines.SetTableName("ARCHIV.DBF");
        lines.SetExactCount(true);
        lines.Open();
        return lines.RecordCount();
    }
};

// One archived order: header 1 for client 1, with two positions (rows 3 and 7), and each line
// copied from its price row.
TEST_F(Archive, PreparedOrderMakesHeaderAndLines) {
    const std::string number = ArchiveOrder();
    dm.hdsArchivH.First();
    ASSERT_EQ(dm.hdsArchivH.RecordCount(), 1);
    EXPECT_EQ(dm.hdsArchivH.FieldByName("ARCHIV_ID").AsInteger(), 1);
    EXPECT_EQ(dm.hdsArchivH.FieldByName("CLIENTS_ID").AsInteger(), 1);
    EXPECT_EQ(dm.hdsArchivH.FieldByName("NUMBER").AsString(), number);
    EXPECT_EQ(dm.hdsArchivH.FieldByName("PRICE_NAME").AsString(), "price");
    EXPECT_EQ(dm.hdsArchivH.FieldByName("PRICE_COMM").AsString(), "Прайс-лист");
    EXPECT_EQ(dm.hdsArchivH.FieldByName("POSITIONS").AsInteger(), 2);
    EXPECT_FALSE(dm.hdsArchivH.FieldByName("CLOSED").AsBoolean());
    EXPECT_EQ(dm.hdsArchivH.FieldByName("DATE").AsDateTime(), Today());

    double sum = 0;
    std::map<int, int> lines;
    dm.hdsOrder.First();
    for (dm.hdsArchiv.First(); !dm.hdsArchiv.Eof(); dm.hdsArchiv.Next()) {
        const int position = dm.hdsArchiv.FieldByName("POSITION").AsInteger();
        lines[position] = dm.hdsArchiv.FieldByName("ORDER").AsInteger();
        // POSITION is the row's record number, so the line is compared with the order row it came
        // from.
        dm.hdsOrder.GotoBookmark(std::to_string(position));
        EXPECT_EQ(dm.hdsArchiv.FieldByName("ID").AsString(),
                  dm.hdsOrder.FieldByName("ID").AsString());
        EXPECT_EQ(dm.hdsArchiv.FieldByName("NAME").AsString(),
                  dm.hdsOrder.FieldByName("NAME").AsString());
        EXPECT_EQ(dm.hdsArchiv.FieldByName("TYPE").AsInteger(),
                  dm.hdsOrder.FieldByName("TYPE").AsInteger());
        EXPECT_DOUBLE_EQ(dm.hdsArchiv.FieldByName("PRICE").AsFloat(),
                         dm.hdsOrder.FieldByName("PRICE").AsFloat());
        EXPECT_DOUBLE_EQ(dm.hdsArchiv.FieldByName("SUM").AsFloat(),
                         dm.hdsArchiv.FieldByName("PRICE").AsFloat() * lines[position]);
        sum += dm.hdsArchiv.FieldByName("SUM").AsFloat();
    }
    EXPECT_EQ(lines, (std::map<int, int>{{3, 2}, {7, 5}}));
    // The header sum matches the sum of the lines to within half a kopeck.
    EXPECT_NEAR(dm.hdsArchivH.FieldByName("SUM").AsFloat(), sum, 0.005);
    // The lines are on the disk.
    EXPECT_EQ(LineCount(), 2);
}

// Five archives get IDs 1 to 5. Deleting entry 5 takes its two lines (10 to 8), and the next
// archive again gets 5, one above the highest left (4).
TEST_F(Archive, NumbersFollowTheHighestEntry) {
    for (int i = 0; i < 5; ++i) ArchiveOrder();
    dm.SetArchiveRange(0);
    EXPECT_EQ(Shown(), (std::vector<int>{5, 4, 3, 2, 1}));
    dm.hdsArchivH.First();  // entry 5, the newest
    dm.hdsArchivH.Delete();
    EXPECT_EQ(LineCount(), 8);
    ArchiveOrder();
    dm.hdsArchivH.First();
    EXPECT_EQ(Shown(), (std::vector<int>{5, 4, 3, 2, 1}));
}

// Clients 5, 50, 6, 5 and 5 own entries 1, 2, 3, 4 and 10. A client's range shows only its
// entries, highest ID first.
TEST_F(Archive, ClientRangesHoldOneClientNewestFirst) {
    AddHeader(5, 1, Today(), true);
    AddHeader(50, 2, Today(), true);
    AddHeader(6, 3, Today(), true);
    AddHeader(5, 4, Today(), true);
    AddHeader(5, 10, Today(), true);
    dm.SetArchiveRange(5);
    EXPECT_EQ(Shown(), (std::vector<int>{10, 4, 1}));
    dm.hdsArchivH.First();
    // Moving the header moves the lines with it: hdsArchiv now shows entry 10's line.
    EXPECT_EQ(dm.hdsArchiv.FieldByName("ID").AsString(), "X10");
    dm.SetArchiveRange(6);
    EXPECT_EQ(Shown(), (std::vector<int>{3}));
    dm.ClearArchiveRange();
    EXPECT_EQ(dm.hdsArchivH.IndexName(), "CLIENTS_ID");
    EXPECT_EQ(Shown().size(), 5u);
    // Range 0 means the current client, client 1, which has no headers here.
    dm.SetArchiveRange(0);  // the current client: none of its own
    EXPECT_TRUE(Shown().empty());
}

// Two archives of two lines each give four lines. In the newest-first order, Last is entry 1.
TEST_F(Archive, DeletingAHeaderTakesItsLines) {
    ArchiveOrder();
    ArchiveOrder(1, 1);
    EXPECT_EQ(LineCount(), 4);
    dm.SetArchiveRange(0);
    dm.hdsArchivH.Last();  // entry 1
    ASSERT_EQ(dm.hdsArchivH.FieldByName("ARCHIV_ID").AsInteger(), 1);
    dm.hdsArchivH.Delete();
    EXPECT_EQ(LineCount(), 2);
    EXPECT_EQ(Shown(), (std::vector<int>{2}));
    dm.hdsArchivH.First();
    // Entry 2 keeps both of its lines.
    EXPECT_EQ(dm.hdsArchiv.RecordCount(), 2);
}

// Only entry 1 is closed, so the purge takes entry 2 with its two lines.
TEST_F(Archive, FailedUploadIsPurgedDeliveredStays) {
    ArchiveOrder();
    ArchiveOrder();
    // Entry 1 was delivered.
    ASSERT_TRUE(dm.hdsArchivH.Locate("ARCHIV_ID", {TFieldValue(int64_t{1})}));
    dm.hdsArchivH.Edit();
    dm.hdsArchivH.FieldByName("CLOSED").SetAsBoolean(true);
    dm.hdsArchivH.Post();
    dm.PurgeUnsentArchive();
    EXPECT_EQ(Shown(), (std::vector<int>{1}));
    EXPECT_EQ(LineCount(), 2);
}

// Worked cases: a period of 0 or -5 purges nothing. A period of 30 takes entry 1 (31 days old) but
// keeps entry 2 (exactly 30 days) and the unclosed entry 3 (400 days). Four one-line headers leave
// three lines.
TEST_F(Archive, OldEntriesGoAfterTheKeepingPeriod) {
    const double today = Today();
    AddHeader(1, 1, today - 31, true);
    AddHeader(1, 2, today - 30, true);
    AddHeader(1, 3, today - 400, false);  // not delivered: never here
    AddHeader(1, 4, today, true);
    struct TCase {
        const char* period;
        std::vector<int> left;
    };
    for (const TCase& c :
         {TCase{"0", {4, 3, 2, 1}}, TCase{"-5", {4, 3, 2, 1}}, TCase{"30", {4, 3, 2}}}) {
        SCOPED_TRACE(c.period);
        SetParam(dm, "OLD_PERIOD", c.period);
        dm.PurgeOldArchive();
        dm.SetArchiveRange(1);
        EXPECT_EQ(Shown(), c.left);
        dm.ClearArchiveRange();
    }
    EXPECT_EQ(LineCount(), 3);
}

// Archived 7 in row 3 and 3 in row 7. The sent order is dropped, so loading must make a new order.
TEST_F(Archive, LoadPutsQuantitiesBackByIdAndType) {
    const std::string sent = ArchiveOrder(7, 3);
    dm.CloseCurrentOrder(false);
    dm.DropOrder(sent);
    dm.SetArchiveRange(0);
    dm.hdsArchivH.First();
    // The second line's goods now carry another TYPE: it is skipped.
    dm.hdsArchiv.First();
    while (!dm.hdsArchiv.Eof() && dm.hdsArchiv.FieldByName("POSITION").AsInteger() != 7)
        dm.hdsArchiv.Next();
    ASSERT_FALSE(dm.hdsArchiv.Eof());
    dm.hdsArchiv.Edit();
    // The TYPE no longer matches the row's, so this line is not loaded.
    dm.hdsArchiv.FieldByName("TYPE").SetAsInteger(dm.hdsArchiv.FieldByName("TYPE").AsInteger() + 1);
    dm.hdsArchiv.Post();
    dm.LoadArchivedOrder();
    ASSERT_FALSE(dm.CurrentOrder().empty());
    EXPECT_NE(dm.CurrentOrder(), sent);
    std::map<int, int> quantities;
    for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next())
        if (dm.hdsOrder.FieldByName("ORDER").AsInteger() != 0)
            quantities[dm.hdsOrder.RecNo()] = dm.hdsOrder.FieldByName("ORDER").AsInteger();
    // Only row 3 gets its quantity back; row 7 stays empty.
    EXPECT_EQ(quantities, (std::map<int, int>{{3, 7}}));
}

// Rows that share the ID and TYPE: each line goes back to the row it came
// from, never doubled onto the first one.
TEST_F(Archive, LoadKeepsRowsThatShareIdAndType) {
    {
        TDbfDataSet price;
        price.SetDatabaseName(f.Folder().string());
        price.SetTableName("price.dbf");
        price.Open();
        price.GotoBookmark("3");
        const std::string id = price.FieldByName("ID").AsString();
        const int type = price.FieldByName("TYPE").AsInteger();
        const std::string name = price.FieldByName("NAME").AsString();
        for (const char* recNo : {"7", "9"}) {
            price.GotoBookmark(recNo);
            price.Edit();
            price.FieldByName("ID").SetAsString(id);
            price.FieldByName("TYPE").SetAsInteger(type);
            price.FieldByName("NAME").SetAsString(name);
            price.Post();
        }
    }
    ArchiveOrder(4, 6);  // rows 3 and 7, same ID and TYPE
    dm.CloseCurrentOrder(false);
    dm.SetArchiveRange(0);
    dm.hdsArchivH.First();
    dm.LoadArchivedOrder();
    std::map<int, int> quantities;
    for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next())
        if (dm.hdsOrder.FieldByName("ORDER").AsInteger() != 0)
            quantities[dm.hdsOrder.RecNo()] = dm.hdsOrder.FieldByName("ORDER").AsInteger();
    // Each line returns to its POSITION: row 3 gets 4 and row 7 gets 6, and row 9, which shares
    // both keys, stays empty.
    EXPECT_EQ(quantities, (std::map<int, int>{{3, 4}, {7, 6}}));
}

// Rows that share the ID and TYPE, none of them the row a line was written
// from: the lines fill them in the order of the order table's names, not in
// the order of their records.
TEST_F(Archive, LoadFillsSharedRowsInNameOrder) {
    {
        TDbfDataSet price;
        price.SetDatabaseName(f.Folder().string());
        price.SetTableName("price.dbf");
        price.Open();
        price.GotoBookmark("3");
        const std::string id = price.FieldByName("ID").AsString();
        const int type = price.FieldByName("TYPE").AsInteger();
        const int box = price.FieldByName("BOX").AsInteger();
        const bool boxMult = price.FieldByName("BOX_MULT").AsBoolean();
        for (const auto& [recNo, name] : {std::pair<const char*, const char*>{"3", "ZZZ last"},
                                          {"7", "MMM middle"},
                                          {"9", "AAA first"}}) {
            price.GotoBookmark(recNo);
            price.Edit();
            price.FieldByName("ID").SetAsString(id);
            price.FieldByName("TYPE").SetAsInteger(type);
            price.FieldByName("NAME").SetAsString(name);
            price.FieldByName("BOX").SetAsInteger(box);
            price.FieldByName("BOX_MULT").SetAsBoolean(boxMult);
            price.Post();
        }
    }
    ArchiveOrder(4, 6);  // rows 3 and 7: the lines are written by name, 7 first
    dm.CloseCurrentOrder(false);
    dm.SetArchiveRange(0);
    dm.hdsArchivH.First();
    // Every POSITION becomes 0, so no line points to a row and the lines are placed by matching
    // alone.
    for (dm.hdsArchiv.First(); !dm.hdsArchiv.Eof(); dm.hdsArchiv.Next()) {
        dm.hdsArchiv.Edit();
        dm.hdsArchiv.FieldByName("POSITION").SetAsInteger(0);
        dm.hdsArchiv.Post();
    }
    dm.LoadArchivedOrder();
    std::map<int, int> quantities;
    dm.hdsOrder.SetIndexName("");
    for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next())
        if (dm.hdsOrder.FieldByName("ORDER").AsInteger() != 0)
            quantities[dm.hdsOrder.RecNo()] = dm.hdsOrder.FieldByName("ORDER").AsInteger();
    // Traced: the lines come in written order, row 7's 6 and then row 3's 4. By name, AAA (row 9)
    // takes 6 and MMM (row 7) takes 4, and ZZZ (row 3) is left empty.
    EXPECT_EQ(quantities, (std::map<int, int>{{9, 6}, {7, 4}}));
}

// The order left open by ArchiveOrder holds quantities, so loading first asks about it.
TEST_F(Archive, LoadStopsWhenTheNewOrderDoesNotStart) {
    ArchiveOrder();
    dm.SetArchiveRange(0);
    dm.hdsArchivH.First();
    // The open order has a sum: the question is answered Cancel.
    f.Port().Answer(MsgBox::IdCancel);
    const std::string open = dm.CurrentOrder();
    dm.LoadArchivedOrder();
    // Cancel leaves the open order current, and no order is created from the archive.
    EXPECT_EQ(dm.CurrentOrder(), open);
}

}  // namespace
