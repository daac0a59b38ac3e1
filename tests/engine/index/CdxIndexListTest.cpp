// The index files open on a table: tag lookup over the slots, and key
// updates in shared files (locks, the change counter, a second user).

#include <gtest/gtest.h>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxTag.h"
#include "engine/file/DiskFile.h"

namespace {

// Sets up a two-field ORDERS table with three records (b, a, c), plus helpers that build one-tag
// index files over it, walk a tag, and read a file's change counter straight from disk. Tests open
// these files in a TCdxIndexList, look tags up across its slots, and pass the list to Append or
// Update so that record changes reach the keys. The shared-access tests then check locks and the
// change counter. A final test checks IsStructuralIndexOf on paths.
class CdxIndexListTest : public ::testing::Test {
protected:
    CdxIndexListTest() {
        for (const char* name : {"b", "a", "c"}) Append(name, "1");
    }
    // Tests pass the list as the observer so that the new record's keys reach its open files; the
    // function returns whatever table_.Append returns.
    int Append(const char* name, const char* order, TRecordObserver* observer = nullptr) {
        std::string record = table_.Blank();
        table_.Put(record, "NAME", name);
        table_.Put(record, "ORDER", order);
        return table_.Append(record, observer);
    }
    // Each call adds a non-unique, ascending tag with no condition, and a second call on the same
    // file adds or replaces a tag in it.
    std::string MakeIndex(const std::string& fileName, const char* tag, const char* key) {
        const std::string path = folder_.File(fileName);
        AddIndexTag(path, tag, key, "", true, false, false, compiler_, table_);
        return path;
    }
    static std::vector<uint32_t> Walk(TCdxTag& tag) {
        std::vector<uint32_t> order;
        for (bool ok = tag.First(); ok; ok = tag.Next()) order.push_back(tag.RecNo());
        return order;
    }
    // Reads four bytes at offset 8 through a separate disk handle and assembles them least
    // significant byte first.
    static uint32_t ChangeCounter(const std::string& path) {
        TDiskFile disk(path);
        disk.Open(true, false);
        unsigned char bytes[4];
        disk.ReadExactAt(8, bytes, 4);
        return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
               (static_cast<uint32_t>(bytes[3]) << 24);
    }

    // Declared first, so table_ exists before compiler_ is built from it.
    TTestTable table_{"ORDERS", {{"NAME", 'C', 10}, {"ORDER", 'N', 6}}};
    TTestKeyCompiler compiler_{table_};
    TScratchFolder folder_;
};

TEST_F(CdxIndexListTest, TagsAreFoundInSlotOrderIgnoringCase) {
    const std::string first = MakeIndex("FIRST.CDX", "KEY", "NAME");
    const std::string second = MakeIndex("SECOND.CDX", "KEY", "ORDER");
    MakeIndex("SECOND.CDX", "ONLY2", "NAME");
    TCdxIndexList list(table_, compiler_);
    list.Open(first, false, false);
    list.Open(second, false, false);
    // Both files have a tag named KEY. The slot opened first wins, giving NAME rather than ORDER,
    // and case does not matter.
    EXPECT_EQ(list.FindTag("key").KeyExpression(), "NAME");
    // Surrounding blanks are ignored as well, and ONLY2 is found in the second slot's file.
    EXPECT_EQ(&list.FindTag(" only2 ").File(), &list.File(1));
    EXPECT_EQ(ErrorOf([&] { list.FindTag("NOPE"); }), "Cannot find index tag NOPE");
    // The same file under another spelling of its path is refused as already open.
    EXPECT_EQ(ErrorOf([&] { list.Open(folder_.File("./FIRST.CDX"), false, false); }),
              "Index file " + folder_.File("./FIRST.CDX") + " already open");
    EXPECT_EQ(ErrorOf([&] { list.Open(folder_.File("NONE.CDX"), false, false); }),
              "File " + folder_.File("NONE.CDX") + " could not be found");
}

TEST_F(CdxIndexListTest, AtMost63IndexFiles) {
    TCdxIndexList list(table_, compiler_);
    // Fills all kMaxFiles slots, each with its own file.
    for (int i = 1; i <= TCdxIndexList::kMaxFiles; ++i) {
        list.Open(MakeIndex("I" + std::to_string(i) + ".CDX", "T", "NAME"), false, false);
    }
    const std::string extra = MakeIndex("EXTRA.CDX", "T", "NAME");
    // One file past the limit is refused, and the message names the table.
    EXPECT_EQ(ErrorOf([&] { list.Open(extra, false, false); }),
              "Too many index files open on Table ORDERS");
}

TEST_F(CdxIndexListTest, SharedUpdateLocksEveryFileOrNone) {
    const std::string a = MakeIndex("A.CDX", "NAME", "NAME");
    const std::string b = MakeIndex("B.CDX", "ORDER", "ORDER");
    TCdxIndexList list(table_, compiler_);
    list.Open(a, true, true);
    list.Open(b, true, true);

    // Another user holds B: the update fails and A is left unlocked.
    TDiskFile other(b);
    other.Open(true, true);
    // A separate handle locks B's full-access range, as a second user would.
    ASSERT_TRUE(other.Lock(TDiskFile::kFullAccessOffset, TDiskFile::kFullAccessLength));
    // The append needs both files locked and fails on B; the probe below checks that A's lock was
    // not left behind.
    EXPECT_EQ(ErrorOf([&] { Append("d", "7", &list); }), "Could not lock indexes for Table ORDERS");
    TDiskFile probe(a);
    probe.Open(true, true);
    EXPECT_TRUE(probe.Lock(TDiskFile::kFullAccessOffset, TDiskFile::kFullAccessLength));
    probe.Unlock();
    // An update that changes no key needs no lock.
    std::string record = table_.Record(1);
    record[0] = '*';
    // Only the first byte of record 1 changes while B is still locked by the other user, and the
    // update goes through.
    table_.Update(1, record, &list);
    other.Unlock();

    const uint32_t before = ChangeCounter(a);
    table_.Put(record, "NAME", "z");
    table_.Update(1, record, &list);
    // Record 1's NAME changed, so A's counter rises by exactly one.
    EXPECT_EQ(ChangeCounter(a), before + 1);
    EXPECT_EQ(ChangeCounter(b), 0u);  // the ORDER key did not change
    // Record 1 is now z, so the order is a (record 2), c (record 3), z (record 1).
    EXPECT_EQ(Walk(list.FindTag("NAME")), (std::vector<uint32_t>{2, 3, 1}));
}

TEST_F(CdxIndexListTest, ExclusiveFilesKeepTheirChangeCounter) {
    const std::string a = MakeIndex("A.CDX", "NAME", "NAME");
    TCdxIndexList list(table_, compiler_);
    list.Open(a, false, true);
    // Adds a key while the file is held exclusively; after closing, the counter must still be
    // zero.
    Append("0", "1", &list);
    list.CloseAll();
    EXPECT_EQ(ChangeCounter(a), 0u);
}

// Two users of one table: each sees the other's key updates through the
// change counter, also with a cursor standing in the tag.
TEST_F(CdxIndexListTest, SecondUserSeesChangesThroughTheChangeCounter) {
    // There are 503 records before indexing: b, a and c, then k1000 to k1499.
    for (int i = 0; i < 500; ++i) Append(("k" + std::to_string(1000 + i)).c_str(), "1");
    MakeIndex("SHARED.CDX", "NAME", "NAME");
    const std::string path = MakeIndex("SHARED.CDX", "NAME", "NAME");  // header not at 1536
    TCdxIndexList mine(table_, compiler_);
    TCdxIndexList theirs(table_, compiler_);
    mine.Open(path, true, true);
    theirs.Open(path, true, true);
    TCdxTag& their = theirs.FindTag("NAME");
    // The other user's cursor stands on k1100, which is record 104 (3 + 100 + 1).
    ASSERT_TRUE(their.SeekKey("k1100", true, false));
    const uint32_t standing = their.RecNo();

    // Many new keys right after the cursor split its leaf and others.
    for (int i = 0; i < 300; ++i) Append(("k1100x" + std::to_string(i)).c_str(), "1", &mine);
    // The 300 keys k1100x0 to k1100x299 all sort after k1100 and before k1101. Next must find the
    // first of them even though the leaves split.
    ASSERT_TRUE(their.Next());
    // NAME is 10 bytes wide, so the value comes back padded with blanks.
    EXPECT_EQ(table_.Get(table_.Record(static_cast<int>(their.RecNo())), "NAME"), "k1100x0   ");
    ASSERT_TRUE(their.Prior());
    EXPECT_EQ(their.RecNo(), standing);
    // Every record, 803 in all, is still in the tag exactly once.
    EXPECT_EQ(Walk(their).size(), static_cast<size_t>(table_.RecordCount()));
    EXPECT_EQ(CheckCdxTag(their, &table_), std::vector<std::string>{});

    // And the other way round.
    std::string record = table_.Record(2);
    table_.Put(record, "NAME", "0first");
    // Record 2 is a; 0first sorts before every other name, so the first key seen by the other list
    // is record 2.
    table_.Update(2, record, &theirs);
    TCdxTag& my = mine.FindTag("NAME");
    ASSERT_TRUE(my.First());
    EXPECT_EQ(my.RecNo(), 2u);

    // A reindex moves every tag header and node; the other user follows.
    ASSERT_TRUE(their.SeekKey("k1200", true, false));
    const uint32_t header = their.HeaderOffset();
    mine.Reindex();
    // Reindex rewrote the header at 1536 while the other user's cursor still held the old offset.
    EXPECT_EQ(mine.FindTag("NAME").HeaderOffset(), 1536u);
    EXPECT_NE(header, 1536u);
    ASSERT_TRUE(their.Next());
    // Next from k1200 lands on k1201 even though every node moved.
    EXPECT_EQ(table_.Get(table_.Record(static_cast<int>(their.RecNo())), "NAME"), "k1201     ");
    EXPECT_EQ(Walk(their).size(), static_cast<size_t>(table_.RecordCount()));
    EXPECT_EQ(CheckCdxTag(their, &table_), std::vector<std::string>{});
}

// The table and the index must share the folder and the base name, compared without regard to
// case, and the index must have a cdx extension.
TEST(CdxStructuralIndexTest, SameFolderAndNameWithCdxExtension) {
    EXPECT_TRUE(IsStructuralIndexOf("/data/PRICE.DBF", "/data/price.cdx"));
    EXPECT_TRUE(IsStructuralIndexOf("/data/orders/0001.dbf", "/data/orders/0001.CDX"));
    EXPECT_FALSE(IsStructuralIndexOf("/data/PRICE.DBF", "/data/PRICE2.CDX"));
    EXPECT_FALSE(IsStructuralIndexOf("/data/PRICE.DBF", "/other/PRICE.CDX"));
    EXPECT_FALSE(IsStructuralIndexOf("/data/PRICE.DBF", "/data/PRICE.NDX"));
}

}  // namespace
