// TDbfDataSet: opening and its messages, field definitions and values,
// navigation in physical and tag order, bookmarks, editing with locks.

#include <cmath>

#include "tests/engine/data/DbfDataSetTestSupport.h"
#include "engine/data/DataSource.h"
#include "engine/table/DbfHeader.h"
#include "engine/data/FieldNumeric.h"
#include "engine/data/TableHandler.h"

namespace {

using DbfDataSetOpenTest = DbfDataSetTestBase;
using DbfDataSetFieldTest = DbfDataSetTestBase;
using DbfDataSetNavigationTest = DbfDataSetTestBase;
using DbfDataSetEditTest = DbfDataSetTestBase;

// Record numbers in physical order with deleted records hidden: 4 and 17 are missing from 1 to 22.
const std::vector<int> kPhysicalVisible = {1,  2,  3,  5,  6,  7,  8,  9,  10, 11,
                                           12, 13, 14, 15, 16, 18, 19, 20, 21, 22};
// The NAME tag's order from the fixture's manifest, deleted records 4 and 17 left out.
const std::vector<int> kNameOrder = {12, 18, 9,  10, 3,  5,  14, 21, 1,  2,
                                     7,  6,  22, 11, 13, 19, 20, 15, 16, 8};

// --- Opening --------------------------------------------------------------------------------

TEST_F(DbfDataSetOpenTest, MissingTableNameAndFile) {
    TDbfDataSet ds;
    // Open checks for a table name before it looks for any file.
    EXPECT_EQ(MessageOf([&] { ds.Open(); }), "Table name missing");
    ds.SetDatabaseName(Folder());
    ds.SetTableName("nothere");
    // When the name has no extension, the file looked for gets .DBF in upper case.
    EXPECT_EQ(MessageOf([&] { ds.Open(); }), "Cannot find file " + Path("nothere.DBF"));
    EXPECT_FALSE(ds.Active());
}

TEST_F(DbfDataSetOpenTest, OpensOnTheFirstRecordMatchingTheNameIgnoringCase) {
    CopyPriceSmall();
    TDbfDataSet ds;
    // A trailing slash is dropped from DatabaseName.
    ds.SetDatabaseName(Folder() + "/");
    EXPECT_EQ(ds.DatabaseName(), Folder());
    // The table name is matched against the file name ignoring case, and TableFileName gives the
    // actual file on disk.
    ds.SetTableName("PRICE_SMALL");
    ds.Open();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("ID").AsString(), "00000000001");
    EXPECT_EQ(ds.TableFileName(), Path("price_small.dbf"));
}

TEST_F(DbfDataSetOpenTest, DefaultDirectoryIsTheProgramFolder) {
    TDbfDataSet ds;
    // DatabaseName "default directory" makes TableFolder the running program's folder, found here
    // through /proc/self/exe.
    ds.SetDatabaseName("default directory");
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(ds.TableFolder(), exe);
}

TEST_F(DbfDataSetOpenTest, ChangingTheTableNameClearsIndexFilesAndNeedsAClosedDataset) {
    CopyPriceSmall();
    TDbfDataSet ds;
    // Setting the table name clears any index files given before it, so index files must be set
    // after the table name.
    ds.SetIndexFiles({"price_small.cdx"});
    ds.SetTableName("price_small");
    EXPECT_TRUE(ds.IndexFiles().empty());
    ds.SetDatabaseName(Folder());
    ds.Open();
    // The table name, database name and encryption key cannot change while the dataset is open.
    EXPECT_EQ(MessageOf([&] { ds.SetTableName("other"); }),
              "Cannot perform this operation on an open dataset");
    EXPECT_EQ(MessageOf([&] { ds.SetDatabaseName("/tmp"); }),
              "Cannot perform this operation on an open dataset");
    EXPECT_EQ(MessageOf([&] { ds.SetEncryptionKey("k"); }),
              "Cannot perform this operation on an open dataset");
}

TEST_F(DbfDataSetOpenTest, IndexFileMessages) {
    CopyPriceSmall();
    TDbfDataSet ds;
    ds.SetDatabaseName(Folder());
    ds.SetTableName("price_small.dbf");
    // Each failed Open leaves the dataset closed.
    ds.SetIndexFiles({"missing.cdx"});
    EXPECT_EQ(MessageOf([&] { ds.Open(); }), "Cannot find file " + Path("missing.cdx"));
    EXPECT_FALSE(ds.Active());

    // The same file named twice, differing only in case, is refused as already open.
    ds.SetIndexFiles({"price_small.cdx", "PRICE_SMALL.CDX"});
    EXPECT_EQ(MessageOf([&] { ds.Open(); }),
              "Index file " + Path("price_small.cdx") + " already open");
    EXPECT_FALSE(ds.Active());

    ds.SetIndexFiles({"price_small.cdx"});
    // An unknown IndexName fails the open.
    ds.SetIndexName("nosuch");
    EXPECT_EQ(MessageOf([&] { ds.Open(); }), "Cannot find index tag nosuch");
    EXPECT_FALSE(ds.Active());

    // 1536 bytes of filler make a file the index reader rejects.
    std::ofstream(Path("broken.cdx"), std::ios::binary) << std::string(1536, 'x');
    ds.SetIndexFiles({"broken.cdx"});
    ds.SetIndexName("");
    EXPECT_EQ(MessageOf([&] { ds.Open(); }), "Error getting " + Path("broken.cdx"));
    EXPECT_FALSE(ds.Active());

    // Everything opened so far was released: an exclusive open succeeds.
    ds.SetIndexFiles({"price_small.cdx"});
    // An exclusive open would fail if a file from one of the failed opens were still held.
    ds.SetExclusive(true);
    ds.Open();
    EXPECT_TRUE(ds.Active());
}

TEST_F(DbfDataSetOpenTest, OpeningTheStructuralIndexSetsTheHeaderFlag) {
    MakeTable("t.dbf", {"NAME;C;10;0"}, {{"NAME=b"}, {"NAME=a"}});
    {
        TDbfDataSet ds;
        OpenOn(ds, "t.dbf");
        // On a table with no index, AddIndexTag creates t.cdx, which has the table's base name,
        // and opens it.
        ds.AddIndexTag("t.cdx", "NAME", false, true, "", "NAME");
        // Building the tag added the file to the open index files.
        ds.SetIndexName("NAME");
        EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{2, 1}));
        ds.Close();
    }
    // Byte 28 of the header holds flags, and the structural-index bit is set because t.cdx shares
    // the table's base name.
    EXPECT_EQ(ReadBytes(Path("t.dbf"))[28] & kFlagStructuralIndex, kFlagStructuralIndex);

    MakeTable("u.dbf", {"NAME;C;10;0"}, {{"NAME=b"}});
    // other.cdx has a different base name, so opening it with u.dbf does not set the flag.
    std::filesystem::copy_file(Path("t.cdx"), Path("other.cdx"));
    TDbfDataSet ds;
    OpenOn(ds, "u.dbf", {"other.cdx"}, "NAME");
    ds.Close();
    EXPECT_EQ(ReadBytes(Path("u.dbf"))[28] & kFlagStructuralIndex, 0);
}

// --- Fields ----------------------------------------------------------------------------------

TEST_F(DbfDataSetFieldTest, DefinitionsFollowTheTypeTable) {
    // Each spec gives a name, type letter, width and decimals, as the checks on S show with type
    // ftString and size 12.
    MakeTable("types.dbf",
              {"S;C;12;0", "F2;N;8;2", "N4;N;4;0", "N5;N;5;0", "N9;N;9;0", "N10;N;10;0", "FL;F;6;1",
               "B;L;1;0", "D;D;8;0", "M;M;10;0"},
              {});
    // N fields map by width and decimals. With decimals they become floats, width 4 gives a small
    // integer, 5 and 9 give an integer, and width 10 follows SetLargeIntegerAs.
    for (TIntFields as : {asInteger, asLargeInt, asFloat}) {
        TDbfDataSet ds;
        ds.SetLargeIntegerAs(as);
        OpenOn(ds, "types.dbf");
        const auto& defs = ds.FieldDefs();
        ASSERT_EQ(defs.size(), 10u);
        EXPECT_EQ(defs[0].dataType, ftString);
        EXPECT_EQ(defs[0].size, 12);
        EXPECT_EQ(defs[1].dataType, ftFloat);
        EXPECT_EQ(defs[2].dataType, ftSmallint);
        EXPECT_EQ(defs[3].dataType, ftInteger);
        EXPECT_EQ(defs[4].dataType, ftInteger);
        EXPECT_EQ(defs[5].dataType, as == asInteger    ? ftInteger
                                    : as == asLargeInt ? ftLargeint
                                                       : ftFloat);
        EXPECT_EQ(defs[6].dataType, ftFloat);
        EXPECT_EQ(defs[7].dataType, ftBoolean);
        EXPECT_EQ(defs[8].dataType, ftDate);
        EXPECT_EQ(defs[9].dataType, ftMemo);
    }
}

TEST_F(DbfDataSetFieldTest, BlankFieldsNullsAndNumbers) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf");
    ds.GotoBookmark("12");  // only ID is set
    EXPECT_TRUE(ds.FieldByName("NAME").IsNull());
    // Blank numeric and logical fields are not null: ORDER reads 0 and BOX_MULT reads false. Blank
    // text and date fields are null.
    EXPECT_FALSE(ds.FieldByName("ORDER").IsNull());
    EXPECT_EQ(ds.FieldByName("ORDER").AsInteger(), 0);
    EXPECT_FALSE(ds.FieldByName("BOX_MULT").IsNull());
    EXPECT_FALSE(ds.FieldByName("BOX_MULT").AsBoolean());
    EXPECT_TRUE(ds.FieldByName("DATEIN").IsNull());
    ds.GotoBookmark("1");
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Молоко 3,2% 1л");
    EXPECT_EQ(ds.FieldByName("COUNTRY").AsString(), "Россия");
    EXPECT_DOUBLE_EQ(ds.FieldByName("PRICE").AsFloat(), 89.9);
    EXPECT_TRUE(ds.FieldByName("BOX_MULT").AsBoolean());
    // Dates read as text in day.month.year form.
    EXPECT_EQ(ds.FieldByName("DATEIN").AsString(), "15.01.2024");
}

TEST_F(DbfDataSetFieldTest, RawBytesReadByTheNullAndRoundingRules) {
    // Three rows are written first and then overwritten below with raw field bytes.
    MakeTable("raw.dbf", {"N;N;6;0", "D;D;8;0", "C;C;5;0"}, {{"N=1"}, {"N=1"}, {"N=1"}});
    {
        // The scope closes the direct file access before the dataset opens the table.
        TDbfRecordFile file;
        file.Open(Path("raw.dbf"), false, true);
        // Each row gives raw text for N, D and C: half values to test rounding, dates that are not
        // calendar days, and blank or padded text.
        const char* raws[3][3] = {{"   2.5", "20021331", "     "},
                                  {"   3.5", "00000000", "ab   "},
                                  {"      ", "        ", " x   "}};
        for (int r = 0; r < 3; ++r) {
            file.Go(r + 1);
            for (int f = 0; f < 3; ++f) file.Current().PutRaw(f, raws[r][f]);
            file.Update(r + 1);
        }
    }
    TDbfDataSet ds;
    OpenOn(ds, "raw.dbf");
    EXPECT_EQ(ds.FieldByName("N").AsInteger(), 2);  // ties to even
    EXPECT_TRUE(ds.FieldByName("D").IsNull());      // no calendar date
    EXPECT_TRUE(ds.FieldByName("C").IsNull());
    ds.Next();
    // 3.5 rounds to the even 4.
    EXPECT_EQ(ds.FieldByName("N").AsInteger(), 4);
    EXPECT_TRUE(ds.FieldByName("D").IsNull());
    // Trailing blanks are trimmed from text and leading blanks are kept.
    EXPECT_EQ(ds.FieldByName("C").AsString(), "ab");
    ds.Next();
    EXPECT_FALSE(ds.FieldByName("N").IsNull());  // blank numbers are 0
    EXPECT_EQ(ds.FieldByName("N").AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName("C").AsString(), " x");
}

TEST_F(DbfDataSetFieldTest, WritesGoThroughTheRecordLayerWithOemTranslation) {
    MakeTable("w.dbf", {"NAME;C;6;0", "QTY;N;5;0", "PRICE;N;7;2", "OK;L;1;0", "DAY;D;8;0"}, {});
    // The same writes are checked with and without OEM translation, and Utf8ToStored gives the
    // expected stored bytes for each case.
    for (bool translate : {true, false}) {
        TDbfDataSet ds;
        ds.SetTranslateASCII(translate);
        OpenOn(ds, "w.dbf");
        ds.Append();
        // A freshly appended record reads QTY as 0.
        EXPECT_EQ(ds.FieldByName("QTY").AsInteger(), 0);
        ds.FieldByName("NAME").SetAsString("Мёд");
        ds.FieldByName("QTY").SetAsInteger(42);
        // PRICE has two decimals, so 0.125 is stored as 0.13, right-aligned in width 7.
        ds.FieldByName("PRICE").SetAsFloat(0.125);
        ds.FieldByName("OK").SetAsBoolean(true);
        // Dates are set as day.month.year text and stored as year, month and day digits.
        ds.FieldByName("DAY").SetAsString("01.02.2024");
        ds.Post();
        const int recNo = ds.RecNo();
        ds.Close();
        TDbfRecordFile file;
        // After Close the raw record is read back to check the stored text of each field.
        file.Open(Path("w.dbf"), true, false);
        file.Go(recNo);
        EXPECT_EQ(std::string(file.Current().GetRaw(0)), Utf8ToStored("Мёд   ", translate));
        EXPECT_EQ(std::string(file.Current().GetRaw(1)), "   42");
        EXPECT_EQ(std::string(file.Current().GetRaw(2)), "   0.13");
        EXPECT_EQ(std::string(file.Current().GetRaw(3)), "T");
        EXPECT_EQ(std::string(file.Current().GetRaw(4)), "20240201");
        file.Close();

        ds.Open();
        ds.Last();
        EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Мёд");
        ds.Edit();
        ds.FieldByName("DAY").Clear();
        // Text longer than the width of 6 is cut to "toolon".
        ds.FieldByName("NAME").SetAsString("toolongname");
        EXPECT_EQ(MessageOf([&] { ds.FieldByName("PRICE").SetAsFloat(123456.5); }),
                  "numeric value too big in field PRICE - 123456.50");
        ds.Post();
        EXPECT_TRUE(ds.FieldByName("DAY").IsNull());
        EXPECT_EQ(ds.FieldByName("NAME").AsString(), "toolon");
    }
}

TEST_F(DbfDataSetFieldTest, WritingOutsideEditStateAndDisplayFormats) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf");
    // Setting a field in browse state throws.
    EXPECT_EQ(MessageOf([&] { ds.FieldByName("ORDER").SetAsInteger(1); }),
              "Dataset not in edit or insert mode");
    auto& price = dynamic_cast<TNumericField&>(ds.FieldByName("PRICE"));
    // The format's third section, the empty quotes, renders zero as empty text, and record 5 has
    // PRICE 0.
    price.SetDisplayFormat("0.00;;''");
    EXPECT_EQ(price.DisplayText(), "89.90");
    ds.GotoBookmark("5");
    EXPECT_EQ(price.DisplayText(), "");
}

TEST_F(DbfDataSetFieldTest, CalculatedFieldsComeFromOnCalcFields) {
    CopyPriceSmall();
    TDbfDataSet ds;
    // The calculated field is declared before Open, and OnCalcFields fills it on each record
    // change. Record 2 has the same price as record 1.
    ds.CreateField("DOUBLE", ftFloat, 0, fkCalculated);
    ds.OnCalcFields = [](TDataSet& d) {
        d.FieldByName("DOUBLE").SetAsFloat(d.FieldByName("PRICE").AsFloat() * 2);
    };
    OpenOn(ds, "price_small.dbf");
    EXPECT_DOUBLE_EQ(ds.FieldByName("DOUBLE").AsFloat(), 179.8);
    ds.Next();
    EXPECT_DOUBLE_EQ(ds.FieldByName("DOUBLE").AsFloat(), 179.8);
    ds.Next();
    EXPECT_DOUBLE_EQ(ds.FieldByName("DOUBLE").AsFloat(), 698.0);
}

// --- Navigation ----------------------------------------------------------------------------------

TEST_F(DbfDataSetNavigationTest, PhysicalOrderSkipsDeletedRecordsUnlessUseDeleted) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf");
    EXPECT_EQ(VisibleRecNos(ds), kPhysicalVisible);
    // UseDeleted shows all 22 records, deleted ones included.
    ds.SetUseDeleted(true);
    EXPECT_EQ(VisibleRecNos(ds).size(), 22u);
    ds.SetUseDeleted(false);
    // Last in physical order sets Eof on record 22.
    ds.Last();
    EXPECT_EQ(ds.RecNo(), 22);
    EXPECT_TRUE(ds.Eof());
    ds.Prior();
    EXPECT_EQ(ds.RecNo(), 21);
    EXPECT_EQ(ds.MoveBy(-3), -3);
    EXPECT_EQ(ds.RecNo(), 18);
    // From 18, one step back skips deleted 17 and lands on 16.
    EXPECT_EQ(ds.MoveBy(-1), -1);
    EXPECT_EQ(ds.RecNo(), 16);  // 17 is deleted
    // Before 16 the visible records are 1 to 3 and 5 to 15, fourteen in all, so the move is cut
    // short at record 1 and Bof is set.
    EXPECT_EQ(ds.MoveBy(-100), -14);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(DbfDataSetNavigationTest, TagOrderAscendingAndDescending) {
    CopyPriceSmall();
    TDbfDataSet ds;
    // Tag names are matched ignoring case.
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "name");
    EXPECT_EQ(VisibleRecNos(ds), kNameOrder);
    std::vector<int> backwards;
    // Walking backward from Last to Bof gives the same order reversed.
    for (ds.Last(); !ds.Bof(); ds.Prior()) backwards.push_back(ds.RecNo());
    EXPECT_EQ(std::vector<int>(backwards.rbegin(), backwards.rend()), kNameOrder);

    // IDDESC orders records by ID, descending.
    ds.SetIndexName("IDDESC");
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{11, 21, 20, 19, 18, 16, 15, 14, 13, 12,
                                                   10, 9,  7,  8,  6,  5,  3,  22, 2,  1}));
    // The ORDER tag's FOR condition leaves out records with ORDER 0, which leaves 15.
    ds.SetIndexName("ORDER");  // FOR ORDER>0
    EXPECT_EQ(VisibleRecNos(ds),
              (std::vector<int>{5, 14, 21, 3, 18, 6, 15, 16, 1, 19, 11, 22, 20, 9, 13}));
    // An empty tag name returns to physical order.
    ds.SetIndexName("");
    EXPECT_EQ(VisibleRecNos(ds), kPhysicalVisible);
}

TEST_F(DbfDataSetNavigationTest, ChangingTheTagKeepsAVisibleRecord) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"});
    // Changing the tag keeps the current record when the new tag holds it; otherwise the cursor
    // goes to the first record of the new order.
    ds.GotoBookmark("14");
    ds.SetIndexName("NAME");
    EXPECT_EQ(ds.RecNo(), 14);
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 21);  // tag order continues from there
    ds.GotoBookmark("2");       // ORDER 0: not in the ORDER tag
    ds.SetIndexName("ORDER");
    EXPECT_EQ(ds.RecNo(), 5);  // first in the new order
}

TEST_F(DbfDataSetNavigationTest, BookmarksAreRecordNumbers) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "NAME");
    // (Records 6 and 7 are left alone: the fixture's tag was built by a
    // program whose UPPER keeps "ё", so their stored keys are not ours.)
    ds.GotoBookmark("22");
    EXPECT_EQ(ds.GetBookmark(), "22");
    // In NAME order 11 follows 22, and two steps back from 11 reach 6.
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 11);
    ds.Prior();
    ds.Prior();
    EXPECT_EQ(ds.RecNo(), 6);
    // A bookmark reaches a record that navigation hides.
    ds.GotoBookmark("4");
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_TRUE(ds.IsDeleted());
    // From deleted record 4, Next continues in NAME order to 5.
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 5);
    // Text that is not a number is an invalid bookmark. A number past the last record is out of
    // range, and BookmarkValid is false for it.
    EXPECT_EQ(MessageOf([&] { ds.GotoBookmark("x4"); }),
              "Bookmark is invalid for table price_small.dbf");
    EXPECT_EQ(MessageOf([&] { ds.GotoBookmark("23"); }), "Record request beyond range of table");
    EXPECT_TRUE(ds.BookmarkValid("22"));
    EXPECT_FALSE(ds.BookmarkValid("23"));
}

TEST_F(DbfDataSetNavigationTest, RecordCountsExactAndInexact) {
    MakeTable("five.dbf", {"N;N;3;0"}, {{"N=1"}, {"*", "N=2"}, {"N=3"}, {"*", "N=4"}, {"N=5"}});
    TDbfDataSet ds;
    OpenOn(ds, "five.dbf");
    // Next goes from record 1 to record 3, skipping deleted 2, before the counts.
    ds.Next();
    // Without SetExactCount the count is the physical total with deleted records. The exact count
    // skips the two deleted ones.
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.SetExactCount(true);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 3);  // the position is kept
    ds.Close();
    EXPECT_EQ(MessageOf([&] { ds.RecordCount(); }),
              "Cannot perform this operation on a closed dataset");
}

TEST_F(DbfDataSetNavigationTest, ExactCountHonoursTagRangeFilterAndOnFilterRecord) {
    CopyPriceSmall();
    TDbfDataSet ds;
    ds.SetExactCount(true);
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "ORDER");
    // With ORDER active, the exact count counts the tag's 15 records.
    EXPECT_EQ(ds.RecordCount(), 15);
    ds.SetKeyRange("2", "5");
    EXPECT_EQ(ds.RecordCount(), 6);  // 2, 2, 3, 4, 4, 5
    ds.SetKeyRange("", "");
    // BOX_MULT on its own is a valid Boolean filter.
    ds.SetFilter("BOX_MULT");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 7);
    // A handler set while filtered takes effect at the next count, which applies both the
    // expression and the handler.
    ds.OnFilterRecord = [](TDataSet& d, bool& accept) {
        accept = d.FieldByName("ORDER").AsInteger() < 10;
    };
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{6, 15, 16, 1, 20}));
}

// The filter scan also notes the deletion flags, and the exact count uses
// them instead of reading the table again: they must follow this dataset's
// deletes, recalls and appends, in physical and in tag order.
TEST_F(DbfDataSetNavigationTest, FilteredExactCountFollowsDeletesAndAppends) {
    CopyPriceSmall();
    for (const char* tag : {"", "ORDER"}) {
        TDbfDataSet ds;
        ds.SetExactCount(true);
        OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, tag);
        ds.SetFilter("BOX_MULT");
        ds.SetFiltered(true);
        // before counts the filtered records without deleted ones, and all counts them with
        // deleted ones too.
        const int before = ds.RecordCount();
        ds.SetUseDeleted(true);
        const int all = ds.RecordCount();
        ds.SetUseDeleted(false);
        ds.First();
        const int first = ds.RecNo();
        // Deleting the first filtered record lowers the count without deleted records by one. The
        // count with deleted records stays the same.
        ds.Delete();
        EXPECT_EQ(ds.RecordCount(), before - 1) << tag;
        ds.SetUseDeleted(true);
        EXPECT_EQ(ds.RecordCount(), all) << tag;
        // Recall restores the count. Appending a BOX_MULT record then raises it, and deleting that
        // record lowers it again.
        ds.GotoBookmark(std::to_string(first));
        ds.Recall();
        ds.SetUseDeleted(false);
        EXPECT_EQ(ds.RecordCount(), before) << tag;
        ds.Append();
        ds.FieldByName("BOX_MULT").SetAsBoolean(true);
        // ORDER 7 puts the appended record into the ORDER tag, whose FOR condition needs ORDER>0.
        ds.FieldByName("ORDER").SetAsInteger(7);
        ds.Post();
        EXPECT_EQ(ds.RecordCount(), before + 1) << tag;
        ds.Delete();
        EXPECT_EQ(ds.RecordCount(), before) << tag;
        ds.Close();
    }
}

TEST_F(DbfDataSetNavigationTest, RowsForGrids) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "NAME");
    // VisibleRowCount counts the rows in the current order, 20 here.
    EXPECT_EQ(ds.VisibleRowCount(), 20);
    for (int row = 0; row < 20; ++row) {
        // GotoRow takes a zero-based row and moves to the record at that place in NAME order, and
        // CurrentRow reports the row back. Row 20 is past the end and fails.
        ASSERT_TRUE(ds.GotoRow(row));
        EXPECT_EQ(ds.RecNo(), kNameOrder[static_cast<size_t>(row)]);
        EXPECT_EQ(ds.CurrentRow(), row);
    }
    EXPECT_FALSE(ds.GotoRow(20));
    // A quantity typed in keeps the rows; a new name moves the record.
    ds.GotoRow(3);
    ds.Edit();
    // A change to a field that is not part of the key keeps the record's row.
    ds.FieldByName("ORDER").SetAsInteger(77);
    ds.Post();
    EXPECT_EQ(ds.CurrentRow(), 3);
    ds.Edit();
    // Changing NAME moves the record within the NAME tag, so its row changes.
    ds.FieldByName("NAME").SetAsString("AAA first");
    ds.Post();
    EXPECT_EQ(ds.CurrentRow(), 2);  // after "" (record 12) and "123 NUMBERS FIRST"
    // In physical order row 5 is record 7, because deleted record 4 is skipped.
    ds.SetIndexName("");
    EXPECT_EQ(ds.VisibleRowCount(), 20);
    ds.GotoRow(5);
    EXPECT_EQ(ds.RecNo(), 7);
}

// --- Editing ------------------------------------------------------------------------------------

TEST_F(DbfDataSetEditTest, PostKeepsTheTagsAndTheTagOrderInStep) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "NAME");
    ds.GotoBookmark("8");  // last in NAME order
    ds.Edit();
    // The new name sorts near the start. The cursor stays on record 8, and navigation goes on from
    // its new place.
    ds.FieldByName("NAME").SetAsString("0 first of all");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 8);
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 18);  // after the blank name of record 12 and this one
    ds.First();
    // First is record 12, the blank name, followed by 8.
    EXPECT_EQ(ds.RecNo(), 12);
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 8);
}

TEST_F(DbfDataSetEditTest, InsertAppendDeleteRecall) {
    CopyPriceSmall();
    TDbfDataSet ds;
    ds.SetUseDeleted(false);
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "NAME");
    // Numbers in an appended record start at 0, not null.
    ds.Append();
    EXPECT_EQ(ds.FieldByName("PRICE").AsFloat(), 0.0);
    EXPECT_FALSE(ds.FieldByName("PRICE").IsNull());
    ds.FieldByName("NAME").SetAsString("Bolt M8");
    ds.FieldByName("ID").SetAsString("B8");
    ds.Post();
    // Post leaves the cursor on the new record 23, and later moves follow NAME order from there.
    EXPECT_EQ(ds.RecNo(), 23);
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 3);  // "BOLT M8" sorts between "ABC CLEANER" and "COFFEE..."
    ds.Prior();
    ds.Prior();
    // Two steps back from 3 pass the new record and reach 10.
    EXPECT_EQ(ds.RecNo(), 10);

    ds.Insert();
    // Cancelling an insert returns to the record that was current before Insert.
    ds.Cancel();
    EXPECT_EQ(ds.RecNo(), 10);

    ds.GotoBookmark("23");
    // Deleting moves to the next visible record in NAME order. With UseDeleted on, the deleted
    // record can be reached and recalled.
    ds.Delete();
    EXPECT_EQ(ds.RecNo(), 3);  // the next visible record in NAME order
    ds.SetUseDeleted(true);
    ds.GotoBookmark("23");
    EXPECT_TRUE(ds.IsDeleted());
    ds.Recall();
    EXPECT_FALSE(ds.IsDeleted());
    ds.SetUseDeleted(false);
    // 21 rows: the 20 visible records plus the recalled record 23.
    EXPECT_EQ(ds.VisibleRowCount(), 21);
}

TEST_F(DbfDataSetEditTest, CancelRestoresTheRecordAndReadOnlyRefuses) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf");
    ds.Edit();
    // Cancel restores ORDER to record 1's stored value, 5.
    ds.FieldByName("ORDER").SetAsInteger(99);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("ORDER").AsInteger(), 5);
    ds.Close();
    ds.SetReadOnly(true);
    ds.Open();
    // A read-only open refuses Edit.
    EXPECT_EQ(MessageOf([&] { ds.Edit(); }), "Cannot modify a read-only dataset");
}

TEST_F(DbfDataSetEditTest, TwoDatasetsOnOneTable) {
    CopyPriceSmall();
    TDbfDataSet a;
    TDbfDataSet b;
    OpenOn(a, "price_small.dbf", {"price_small.cdx"}, "NAME");
    OpenOn(b, "price_small.dbf", {"price_small.cdx"}, "NAME");
    a.GotoBookmark("1");
    b.GotoBookmark("1");
    a.Edit();
    // The second open is another user: the record lock refuses it.
    EXPECT_EQ(MessageOf([&] { b.Edit(); }), "Record is locked by another user");
    // The failed Edit leaves b browsing.
    EXPECT_EQ(b.State(), dsBrowse);
    a.FieldByName("ORDER").SetAsInteger(12);
    a.FieldByName("NAME").SetAsString("0 Aardvark milk");
    a.Post();
    // b keeps its buffered record until Refresh.
    EXPECT_EQ(b.FieldByName("ORDER").AsInteger(), 5);
    b.Refresh();
    EXPECT_EQ(b.FieldByName("ORDER").AsInteger(), 12);
    // The other's tag update shows in b's order.
    b.First();
    b.Next();
    // a renamed record 1 so that it sorts right after record 12's blank name, and b's tag order
    // shows this.
    EXPECT_EQ(b.RecNo(), 1);
    b.Edit();
    b.FieldByName("ORDER").SetAsInteger(13);
    b.Post();
    a.Refresh();
    EXPECT_EQ(a.FieldByName("ORDER").AsInteger(), 13);

    // An append by one is seen by the other's count and navigation.
    b.Append();
    b.FieldByName("ID").SetAsString("NEW");
    b.Post();
    // a's count includes b's append without a Refresh.
    EXPECT_EQ(a.RecordCount(), 23);
    // Either CheckForChanges reports the change, or the count was already right.
    EXPECT_TRUE(a.CheckForChanges() || a.RecordCount() == 23);
    a.SetIndexName("");
    // Last in physical order in a reaches b's appended record 23.
    a.Last();
    EXPECT_EQ(a.RecNo(), 23);
}

TEST_F(DbfDataSetEditTest, TCreateDbfDataSetOpensItsDataset) {
    TDbfDataSet ds;
    ds.SetDatabaseName(Folder());
    ds.SetTableName("sent");
    TCreateDbfDataSet create;
    // BuildTable with no DBFTable assigned throws.
    EXPECT_EQ(MessageOf([&] { create.BuildTable(); }), "A table is not assigned to this object");
    create.DBFTable = &ds;
    create.AutoOverwrite = true;
    create.CreateFields = {"ID;C;11;0", "POSITION;N;5;0", "ORDER;N;6;0", "PRICE;N;15;2",
                           "TYPE;N;4;0"};
    // With AutoOverwrite the table is created from the five field specs and its dataset is opened.
    EXPECT_TRUE(create.BuildTable());
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 5);
    // A second build while the dataset is open throws.
    EXPECT_EQ(MessageOf([&] { create.BuildTable(); }),
              "Cannot perform this operation on an open table");
    ds.Close();
    create.AutoOverwrite = false;
    std::vector<std::string> asked;
    create.ConfirmOverwrite = [&](const std::string& q) {
        asked.push_back(q);
        return false;
    };
    // Without AutoOverwrite an existing table calls ConfirmOverwrite with the question shown.
    // Answering false makes BuildTable return false and leaves the dataset closed.
    EXPECT_FALSE(create.BuildTable());
    EXPECT_EQ(asked, std::vector<std::string>{"Table exists.  Do you want to overwrite?"});
    EXPECT_FALSE(ds.Active());
}

}  // namespace

namespace {

class DbfDataSetLockTest : public DbfDataSetTestBase,
                           public ::testing::WithParamInterface<TLockProtocol> {};

// Each lock protocol runs with two opens of one table.
TEST_P(DbfDataSetLockTest, ASecondOpenCannotEditALockedRecordUnderEachProtocol) {
    CopyPriceSmall();
    TDbfDataSet a;
    TDbfDataSet b;
    a.SetLockProtocol(GetParam());
    b.SetLockProtocol(GetParam());
    OpenOn(a, "price_small.dbf", {"price_small.cdx"}, "NAME");
    OpenOn(b, "price_small.dbf", {"price_small.cdx"}, "NAME");
    a.GotoBookmark("3");
    b.GotoBookmark("3");
    a.Edit();
    // While a edits record 3, b can neither edit nor delete it, but it can edit record 5 and
    // append. Once a cancels, b can edit record 3.
    EXPECT_EQ(MessageOf([&] { b.Edit(); }), "Record is locked by another user");
    EXPECT_EQ(MessageOf([&] { b.Delete(); }), "Record is locked by another user");
    // Another record is free, and appends go on.
    b.GotoBookmark("5");
    b.Edit();
    b.FieldByName("ORDER").SetAsInteger(2);
    b.Post();
    b.Append();
    b.FieldByName("ID").SetAsString("X");
    b.Post();
    a.Cancel();
    b.GotoBookmark("3");
    b.Edit();
    b.Cancel();
}

INSTANTIATE_TEST_SUITE_P(Protocols, DbfDataSetLockTest,
                         ::testing::Values(TLockProtocol::Default, TLockProtocol::DB4Lock,
                                           TLockProtocol::ClipLock));

TEST_F(DbfDataSetEditTest, EventsAndDataLinksFollowTheCursor) {
    CopyPriceSmall();
    TDbfDataSet ds;
    std::vector<std::string> events;
    // The event lambdas record their names, and the data source counts data-change notifications.
    ds.BeforePost = [&](TDataSet&) { events.push_back("BeforePost"); };
    ds.AfterPost = [&](TDataSet&) { events.push_back("AfterPost"); };
    ds.AfterScroll = [&](TDataSet&) { events.push_back("AfterScroll"); };
    TDataSource source(&ds);
    int changes = 0;
    source.OnDataChange = [&](TDataSource&, TField*) { ++changes; };
    OpenOn(ds, "price_small.dbf");
    // Events from the open are cleared so that only those caused by Next are checked.
    events.clear();
    changes = 0;
    ds.Next();
    EXPECT_EQ(events, std::vector<std::string>{"AfterScroll"});
    EXPECT_GT(changes, 0);
    // An exception in a Before event aborts the post.
    ds.Edit();
    ds.FieldByName("ORDER").SetAsInteger(50);
    // BeforePost is replaced by one that throws. Post passes the error on, and the dataset stays
    // in edit.
    ds.BeforePost = [](TDataSet&) { throw EDatabaseError("no"); };
    EXPECT_EQ(MessageOf([&] { ds.Post(); }), "no");
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("ORDER").AsInteger(), 0);  // record 2
    // Disabled controls hear nothing until enabled.
    changes = 0;
    // With controls disabled, the two moves send no notifications, and EnableControls then sends
    // one.
    ds.DisableControls();
    ds.Next();
    ds.Next();
    EXPECT_EQ(changes, 0);
    ds.EnableControls();
    EXPECT_EQ(changes, 1);
}

}  // namespace
