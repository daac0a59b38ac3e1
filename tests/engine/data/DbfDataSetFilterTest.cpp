// TDbfDataSet: the record filter (bitmap kept current after writes, options,
// non-Boolean filters, OnFilterRecord on top), seeks, key ranges, Locate and
// Lookup.

#include "tests/engine/data/DbfDataSetTestSupport.h"
#include "engine/index/CdxTag.h"
#include "engine/data/TableHandler.h"

namespace {

using DbfDataSetFilterTest = DbfDataSetTestBase;
using DbfDataSetSearchTest = DbfDataSetTestBase;

// --- Filter ------------------------------------------------------------------------------------

TEST_F(DbfDataSetFilterTest, NonBooleanFilterIsRefused) {
    // After the copy, price_small.dbf is opened with no index, and an unfiltered view shows 20
    // records.
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf");
    ds.SetFiltered(true);
    // A numeric filter expression throws while Filtered is on. The previous empty filter stays in
    // force, so all 20 records remain visible.
    EXPECT_EQ(MessageOf([&] { ds.SetFilter("ORDER"); }),
              "Filter expression must return boolean result");
    // The dataset goes on unfiltered.
    EXPECT_EQ(VisibleRecNos(ds).size(), 20u);
    // A Boolean expression is accepted afterwards and applies at once because Filtered is already
    // on.
    ds.SetFilter("ORDER>5");
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{9, 11, 13, 19, 20, 22}));
}

TEST_F(DbfDataSetFilterTest, MaskFilterOnCyrillicTextInOem) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "NAME");
    // A * on both sides matches the text anywhere in NAME. UPPER on both sides makes the match
    // ignore case for Cyrillic text stored in OEM too.
    ds.SetFilter("UPPER(NAME)=UPPER(\"*молоко*\")");
    ds.SetFiltered(true);
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{1, 2}));
    ds.SetFilter("UPPER(NAME)=UPPER(\"*ЯБЛОКИ*\")");
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{15, 16}));
    // An empty filter expression shows every visible record again while Filtered stays true.
    ds.SetFilter("");
    EXPECT_EQ(VisibleRecNos(ds).size(), 20u);
}

TEST_F(DbfDataSetFilterTest, FilterSetBeforeOpeningAppliesAtOpen) {
    CopyPriceSmall();
    TDbfDataSet ds;
    // The filter is stored while the dataset is closed and compiled at Open.
    ds.SetFilter("ORDER>0 .AND. BOX_MULT");
    ds.SetFiltered(true);
    OpenOn(ds, "price_small.dbf");
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{1, 6, 9, 13, 15, 16, 20}));
    ds.Close();
    // A non-Boolean filter set while closed is accepted here and refused only at Open, which then
    // leaves the dataset closed.
    ds.SetFilter("ORDER");
    EXPECT_EQ(MessageOf([&] { ds.Open(); }), "Filter expression must return boolean result");
    EXPECT_FALSE(ds.Active());
}

TEST_F(DbfDataSetFilterTest, BitmapFollowsEveryWrite) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "ORDER");
    ds.SetFilter("ORDER>0 .AND. ORDER<5");
    ds.SetFiltered(true);
    // These are the records with ORDER from 1 to 4, listed in ORDER tag order.
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{5, 14, 21, 3, 18, 6, 15, 16}));
    // Record 14 is the second visible record. After ORDER becomes 7 it no longer passes the
    // filter, but it stays current.
    ds.GotoBookmark("14");
    ds.Edit();
    ds.FieldByName("ORDER").SetAsInteger(7);
    ds.Post();
    // The written record stays current even though the filter now hides it;
    // moving goes on from its new place in the tag.
    EXPECT_EQ(ds.RecNo(), 14);
    // Next from 14, now placed after every accepted key in the tag, sets Eof without moving. Prior
    // then goes to 16, the last record of the filtered list.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 14);
    ds.Prior();
    EXPECT_EQ(ds.RecNo(), 16);
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{5, 21, 3, 18, 6, 15, 16}));
    // Of the two appends, ORDER 1 passes and enters the list as record 23 after 21 in tag order,
    // while ORDER 9 does not pass.
    ds.Append();
    ds.FieldByName("ORDER").SetAsInteger(1);
    ds.Post();
    ds.Append();
    ds.FieldByName("ORDER").SetAsInteger(9);
    ds.Post();
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{5, 21, 23, 3, 18, 6, 15, 16}));
    // Filtered off keeps the bitmap; on again uses it without a rebuild.
    ds.SetFiltered(false);
    // The ORDER tag holds only records with ORDER>0: the fixture's 15 plus the two appended ones
    // make 17.
    EXPECT_EQ(VisibleRecNos(ds).size(), 17u);
    ds.SetFiltered(true);
    EXPECT_EQ(VisibleRecNos(ds).size(), 8u);
}

TEST_F(DbfDataSetFilterTest, OptionsCaseInsensitiveAndPartialCompare) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf");
    ds.SetFiltered(true);
    // A * acts as a wildcard in a string comparison unless foNoPartialCompare is set. The
    // comparison is case-sensitive by default, so only record 9 matches.
    ds.SetFilter("NAME=\"Abc*\"");  // partial compare: wildcards
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{9}));
    ds.SetFilterOptions(foCaseInsensitive);
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{9, 10}));
    // With partial compare off, "Abc*" must equal NAME exactly, which no record does.
    ds.SetFilterOptions(foCaseInsensitive | foNoPartialCompare);
    EXPECT_TRUE(VisibleRecNos(ds).empty());
}

TEST_F(DbfDataSetFilterTest, OnFilterRecordWorksBesideTheExpression) {
    CopyPriceSmall();
    TDbfDataSet ds;
    ds.OnFilterRecord = [](TDataSet& d, bool& accept) {
        // A record must pass both tests: the expression keeps ORDER>0, and the handler then drops
        // prices up to 100. The handler sees the dataset in dsFilter state.
        accept = d.State() == dsFilter && d.FieldByName("PRICE").AsFloat() > 100;
    };
    OpenOn(ds, "price_small.dbf");
    ds.SetFilter("ORDER>0");
    ds.SetFiltered(true);
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{3, 6, 13, 16, 19, 22}));
}

TEST_F(DbfDataSetFilterTest, OtherUsersChangesAreTakenInOnRefresh) {
    CopyPriceSmall();
    TDbfDataSet a;
    TDbfDataSet b;
    OpenOn(a, "price_small.dbf");
    OpenOn(b, "price_small.dbf");
    // a and b are separate opens of one file, and b's filter starts with no match.
    b.SetFilter("ORDER=42");
    b.SetFiltered(true);
    EXPECT_TRUE(b.IsEmpty());
    a.GotoBookmark("3");
    a.Edit();
    a.FieldByName("ORDER").SetAsInteger(42);
    a.Post();
    // b's CheckForChanges notices a's write and returns true, and the next filter pass shows
    // record 3. A second call with no new write returns false.
    EXPECT_TRUE(b.CheckForChanges());
    EXPECT_EQ(VisibleRecNos(b), (std::vector<int>{3}));
    EXPECT_FALSE(b.CheckForChanges());
}

// --- Seeks and ranges
// ------------------------------------------------------------------------------

TEST_F(DbfDataSetSearchTest, SeekKeyNeedsATagAndFindsExactOrNear) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"});
    // SeekKey needs an active tag; with index files open but no IndexName it throws.
    EXPECT_EQ(MessageOf([&] { ds.SeekKey("x", true, false); }),
              "No index is assigned for Find operation");
    ds.SetIndexName("NAME");
    // With the second argument false, "COFFEE" matches record 3. With it true the same key fails
    // and leaves the last record with Eof. Setting the third argument true as well stops at record
    // 3 instead, where the key would sort.
    EXPECT_TRUE(ds.SeekKey("COFFEE", false, false));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.SeekKey("COFFEE", true, false));
    EXPECT_EQ(ds.RecNo(), 8);  // not found: the last record
    EXPECT_TRUE(ds.Eof());
    EXPECT_FALSE(ds.SeekKey("COFFEE", true, true));
    EXPECT_EQ(ds.RecNo(), 3);  // near: where the key would be
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 5);  // 4 is deleted
    EXPECT_TRUE(ds.SeekKey("МОЛОКО", false, false));
    EXPECT_EQ(ds.RecNo(), 1);
    ds.SetIndexName("ORDER");
    // The numeric ORDER key is passed as text. "8" finds record 22, and the next record in tag
    // order is 20.
    EXPECT_TRUE(ds.SeekKey("8", true, false));
    EXPECT_EQ(ds.RecNo(), 22);
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 20);
}

TEST_F(DbfDataSetSearchTest, SetKeyRangeAndSetKeyState) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "NAME");
    // The bounds are tag keys. With the NAME tag, "A" up to the full COFFEE name keeps four
    // records in tag order.
    ds.SetKeyRange("A", "COFFEE JACOBS MONARCH 95G");
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{9, 10, 3, 5}));
    // Empty bounds remove the range.
    ds.SetKeyRange("", "");
    EXPECT_EQ(VisibleRecNos(ds).size(), 20u);

    ds.SetIndexName("ARCH");  // STR(TYPE,8)+STR(BOX,8)
    // ARCH keys join two eight-wide number strings. An equal pair of TYPE-only bounds admits
    // nothing, because each full key is longer than the bound and sorts above it. Widening the
    // upper bound to "       3" admits records 5 and 3.
    ds.SetKeyRange("       2", "       2");
    EXPECT_EQ(VisibleRecNos(ds), std::vector<int>{});
    ds.SetKeyRange("       2", "       3");
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{5, 3}));

    ds.SetKeyRange("", "");
    // SetKey enters a key-editing state in which only fields of the active tag's expression can be
    // set. TYPE and BOX build the key that GotoKey seeks, which lands on record 6.
    ds.SetKey();
    EXPECT_EQ(MessageOf([&] { ds.FieldByName("NAME").SetAsString("x"); }),
              "Field 'NAME' is not indexed and cannot be modified");
    ds.FieldByName("TYPE").SetAsInteger(3);
    ds.FieldByName("BOX").SetAsInteger(20);
    EXPECT_TRUE(ds.GotoKey());
    EXPECT_EQ(ds.RecNo(), 6);
}

// --- Locate and Lookup
// -----------------------------------------------------------------------------

TEST_F(DbfDataSetSearchTest, LocatePartialAndCaseInsensitive) {
    // Each row lists field assignments, and a leading "*" marks the row deleted. ID 4 is therefore
    // a deleted record that the searches below must not find.
    MakeTable("parts.dbf", {"ID;N;4;0", "NAME;C;20;0", "KIND;C;5;0"},
              {{"ID=1", "NAME=Nut M8", "KIND=nut"},
               {"ID=2", "NAME=Bolt M8", "KIND=bolt"},
               {"ID=3", "NAME=Болт M10", "KIND=bolt"},
               {"*", "ID=4", "NAME=Bol deleted", "KIND=x"}});
    TDbfDataSet ds;
    OpenOn(ds, "parts.dbf");
    // A partial key matches the start of the value, so "Bol" finds record 2 first. Without
    // loPartialKey the whole value must match, the search fails, and the cursor stays on record 1.
    EXPECT_TRUE(ds.Locate("NAME", {"Bol"}, loPartialKey));
    EXPECT_EQ(ds.RecNo(), 2);
    ds.First();
    EXPECT_FALSE(ds.Locate("NAME", {"Bol"}));
    EXPECT_EQ(ds.RecNo(), 1);  // not found: back where it was
    EXPECT_FALSE(ds.Locate("NAME", {"bolt m8"}));
    EXPECT_TRUE(ds.Locate("NAME", {"bolt m8"}, loCaseInsensitive));
    EXPECT_EQ(ds.RecNo(), 2);
    // Field names given to Locate ignore case, and loCaseInsensitive folds Cyrillic letters as
    // well.
    EXPECT_TRUE(ds.Locate("name", {"болт"}, loCaseInsensitive | loPartialKey));
    EXPECT_EQ(ds.RecNo(), 3);
    // Several fields are separated by ';' with one value each, and all of them must match in the
    // same record.
    EXPECT_TRUE(ds.Locate("KIND;ID", {"bolt", 3}));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.Locate("KIND;ID", {"bolt", 1}));
    EXPECT_EQ(ds.RecNo(), 3);

    // Lookup returns the named result fields of the first match, in the order named. An empty
    // result means no visible record matched.
    const auto values = ds.Lookup("ID", {2}, "NAME;KIND");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].Text(), "Bolt M8");
    EXPECT_EQ(values[1].Text(), "bolt");
    EXPECT_EQ(ds.RecNo(), 3);                           // Lookup does not move
    EXPECT_TRUE(ds.Lookup("ID", {4}, "NAME").empty());  // deleted: hidden
}

TEST_F(DbfDataSetSearchTest, LocateSearchesAMatchingTagAndChecksTheRecord) {
    CopyPriceSmall();
    TDbfDataSet ds;
    OpenOn(ds, "price_small.dbf", {"price_small.cdx"}, "NAME");
    // ID is the key of IDDESC (no FOR): found through the tag.
    EXPECT_TRUE(ds.Locate("ID", {"00000000019"}));
    EXPECT_EQ(ds.RecNo(), 19);
    EXPECT_TRUE(ds.Locate("ID", {"0000000001"}, loPartialKey));
    EXPECT_EQ(ds.RecNo(), 19);  // the first match in the order of the tag searched
    // The NAME tag folds case; Locate without the option does not.
    EXPECT_TRUE(ds.Locate("NAME", {"ABC CLEANER"}));
    EXPECT_EQ(ds.RecNo(), 10);
    EXPECT_TRUE(ds.Locate("NAME", {"Abc Cleaner"}));
    EXPECT_EQ(ds.RecNo(), 9);
    EXPECT_FALSE(ds.Locate("NAME", {"abc cleaner"}));
    // Inside a key range only the scan is used, in the current order.
    ds.SetKeyRange("C", "CZ");
    EXPECT_TRUE(ds.Locate("PRICE", {0.0}));
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_FALSE(ds.Locate("ID", {"00000000019"}));
}

}  // namespace
