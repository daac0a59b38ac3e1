// Creating tags: the bytes of a file we write, and what the tags hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxNode.h"
#include "engine/index/CdxTag.h"

namespace fs = std::filesystem;

namespace {

// Builds compound index files through AddIndexTag over small in-memory tables and checks two
// things: the exact bytes written for a new file and for a one-tag file, and the order in which
// tags yield records when walked with First and Next. ReadFile loads a whole file as raw bytes,
// and Bytes with B builds each expected block as zeros with byte patches at fixed offsets.
// PriceTable gives each test the same five-field table, and Order turns a tag into its record
// numbers in key order. Later tests reopen the files with TCdxFile or TCdxIndexList and run
// CheckCdxTag to confirm the tree is sound.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A block of zeros with the given bytes at the given offsets.
std::string Bytes(size_t size, std::initializer_list<std::pair<size_t, std::string>> parts) {
    // Starts from size zero bytes, so any offset not listed is expected to hold zero.
    std::string block(size, '\0');
    // Each part overwrites exactly bytes.size() bytes at its offset, and parts apply in list
    // order; an offset past the block end makes replace throw std::out_of_range.
    for (const auto& [at, bytes] : parts) block.replace(at, bytes.size(), bytes);
    return block;
}

// The length comes from the list, not from a terminator, so zero values such as B({0x00, 0x04})
// stay in the string.
std::string B(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Collects RecNo at each step from First through Next until either returns false, so an empty tag
// gives an empty vector.
std::vector<uint32_t> Order(TCdxTag& tag) {
    std::vector<uint32_t> order;
    for (bool ok = tag.First(); ok; ok = tag.Next()) order.push_back(tag.RecNo());
    return order;
}

// Rows set only NAME and ORDER, so DATEIN, NEW and LONGNAME stay as Blank leaves them; records are
// numbered from 1 in the order given.
TTestTable PriceTable(std::initializer_list<std::pair<const char*, const char*>> rows) {
    TTestTable table("PRICE", {{"NAME", 'C', 20},
                               {"ORDER", 'N', 6},
                               {"DATEIN", 'D', 8},
                               {"NEW", 'L', 1},
                               {"LONGNAME", 'C', 100}});
    for (const auto& [name, order] : rows) {
        std::string record = table.Blank();
        table.Put(record, "NAME", name);
        table.Put(record, "ORDER", order);
        table.Append(record);
    }
    return table;
}

TEST(CdxBuildTest, NewFileHasTheStructuralHeaderAndAnEmptyRootLeaf) {
    TScratchFolder folder;
    TCdxFile file(folder.File("NEW.CDX"));
    file.Create();
    file.Close();
    const std::string bytes = ReadFile(folder.File("NEW.CDX"));
    // A new file is one 1024-byte header block followed by one 512-byte root leaf: 1024 + 512 =
    // 1536 bytes.
    ASSERT_EQ(bytes.size(), 1536u);
    // This is the same header block that the one-tag test expects, so adding a tag leaves the
    // structural header unchanged.
    EXPECT_EQ(bytes.substr(0, 1024), Bytes(1024, {{0, B({0x00, 0x04})},
                                                  {12, B({10})},
                                                  {14, B({0xE0, 0x01})},
                                                  {504, B({1})},
                                                  {506, B({1})},
                                                  {510, B({1})}}));
    // The empty root leaf differs from the one-tag file's structural root at bytes 2 and 12, and
    // it has no key parts.
    EXPECT_EQ(
        bytes.substr(1024),
        Bytes(512,
              {{0, B({3,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                      0xE8, 0x01, 0xFF, 0xFF, 0,    0,    0x0F, 0x0F, 16,   4,    4,    3})}}));
}

TEST(CdxBuildTest, FileWithOneTagByteForByte) {
    // Record 1 is b with ORDER 2, record 2 is a with ORDER 0, and record 3 is c with ORDER 5; the
    // condition ORDER>0 drops record 2 and leaves two keys.
    TTestTable table = PriceTable({{"b", "2"}, {"a", "0"}, {"c", "5"}});
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    const std::string path = folder.File("PRICE.CDX");
    // A true first flag gives a non-unique tag, as the unique test shows by passing false. The
    // second flag is false, so the tag ascends.
    AddIndexTag(path, "order", "ORDER", "ORDER>0", true, false, false, compiler, table);
    const std::string bytes = ReadFile(path);
    // There are four blocks in sequence: the structural header at 0 (1024 bytes), the structural
    // root at 1024 (512), the tag header at 1536 (1024) and the tag root leaf at 2560 (512), 3072
    // bytes in all.
    ASSERT_EQ(bytes.size(), 3072u);
    // Structural header: root 1024, key length 10, options 0xE0, no expressions.
    EXPECT_EQ(bytes.substr(0, 1024), Bytes(1024, {{0, B({0x00, 0x04})},
                                                  {12, B({10})},
                                                  {14, B({0xE0, 0x01})},
                                                  {504, B({1})},
                                                  {506, B({1})},
                                                  {510, B({1})}}));
    // Structural root: one key "ORDER" (5 trailing blanks left out) pointing
    // at the tag header at 1536.
    EXPECT_EQ(
        bytes.substr(1024, 512),
        Bytes(512, {{0, B({3,    0,    1,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xE0, 0x01, 0xFF, 0xFF, 0,    0,    0x0F, 0x0F, 16,   4,    4,    3})},
                    {24, B({0x00, 0x06, 0x50})},
                    {507, "ORDER"}}));
    // Tag header: root 2560, key length 8, compact + compound + FOR, pool
    // "ORDER\0ORDER>0\0".
    EXPECT_EQ(bytes.substr(1536, 1024), Bytes(1024, {{0, B({0x00, 0x0A})},
                                                     {12, B({8})},
                                                     {14, B({0x68, 0x01})},
                                                     {504, B({6})},
                                                     {506, B({8})},
                                                     {510, B({6})},
                                                     {512, std::string("ORDER\0ORDER>0\0", 14)}}));
    // Root leaf: 2 (record 1) as C0 and seven zero bytes, 5 (record 3) as
    // C0 14 and six zero bytes, sharing its first byte.
    EXPECT_EQ(
        bytes.substr(2560, 512),
        Bytes(512, {{0, B({3,    0,    2,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xE0, 0x01, 0xFF, 0xFF, 0,    0,    0x0F, 0x0F, 16,   4,    4,    3})},
                    {24, B({0x01, 0x00, 0x70, 0x03, 0x00, 0x61})},
                    {510, B({0x14, 0xC0})}}));
}

TEST(CdxBuildTest, KeysOfEveryTypeComeInKeyOrder) {
    TTestTable table = PriceTable({});
    const struct {
        const char* order;
        const char* date;
        const char* isNew;
    } rows[] = {{"-1", "20240115", "T"},
                {"2", "", "F"},
                {"0", "19991231", "T"},
                {"0.5", "20240114", ""},
                {"-0", "21001231", "F"}};
    for (const auto& row : rows) {
        std::string record = table.Blank();
        table.Put(record, "ORDER", row.order);
        table.Put(record, "DATEIN", row.date);
        table.Put(record, "NEW", row.isNew);
        table.Append(record);
    }
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    const std::string path = folder.File("KEYS.CDX");
    // ORDER is N(6,0) in the table, but the text "0.5" reads as 0.5.
    AddIndexTag(path, "NUM", "ORDER", "", true, false, false, compiler, table);
    AddIndexTag(path, "DAY", "DATEIN", "", true, false, false, compiler, table);
    AddIndexTag(path, "FLAG", "NEW", "", true, true, false, compiler, table);
    TCdxFile file(path);
    file.Open(false, false, &compiler);
    // NUM ascends by value: -1 (record 1), 0 (record 3), -0 (record 5), 0.5 (record 4), 2 (record
    // 2). The values 0 and -0 give equal keys, and equal keys keep record order, so 3 comes before
    // 5.
    EXPECT_EQ(Order(*file.FindTag("NUM")), (std::vector<uint32_t>{1, 3, 5, 4, 2}));
    // An empty date (record 2) sorts before every real date, and the rest follow calendar order
    // from 1999 to 2100.
    EXPECT_EQ(Order(*file.FindTag("DAY")), (std::vector<uint32_t>{2, 3, 4, 1, 5}));
    // FLAG is descending and is found by a lower-case name. Ascending would give F or empty
    // (records 2, 4, 5) and then T (records 1, 3), so an empty logical keys like F. Descending
    // returns that whole sequence reversed, ties included: 3, 1, 5, 4, 2.
    EXPECT_EQ(Order(*file.FindTag("flag")), (std::vector<uint32_t>{3, 1, 5, 4, 2}));
    // A logical key takes one byte.
    EXPECT_EQ(file.FindTag("FLAG")->KeyLength(), 1);
    EXPECT_EQ(file.FindTag("DAY")->KeyType(), 'D');
}

TEST(CdxBuildTest, UniqueTagKeepsTheLowestRecordOfEachKey) {
    TTestTable table = PriceTable({{"x", "3"}, {"y", "1"}, {"z", "3"}});
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    // Passing false as the first flag makes the tag unique, which Unique() confirms below.
    AddIndexTag(folder.File("U.CDX"), "U", "ORDER", "", false, false, false, compiler, table);
    TCdxFile file(folder.File("U.CDX"));
    file.Open(false, false, &compiler);
    TCdxTag& tag = *file.FindTag("U");
    EXPECT_TRUE(tag.Unique());
    // The keys are 1 (record 2) and 3 (records 1 and 3). Only record 1 stays for key 3, so the
    // walk is 2 then 1.
    EXPECT_EQ(Order(tag), (std::vector<uint32_t>{2, 1}));
}

TEST(CdxBuildTest, ForTagFollowsTheRecordsIntoAndOutOfTheCondition) {
    TTestTable table = PriceTable({{"a", "0"}, {"b", "2"}, {"c", "0"}});
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    const std::string path = folder.File("PRICE.CDX");
    // Records 1 and 3 have ORDER 0, so only record 2 enters the tag at build time.
    AddIndexTag(path, "ORDER", "ORDER", "ORDER>0", true, false, false, compiler, table);
    TCdxIndexList list(table, compiler);
    // The list is passed to Update below so that changes to record 1 reach this tag; Tag(0) is the
    // file's only tag.
    TCdxTag& tag = list.Open(path, false, true).Tag(0);
    EXPECT_EQ(Order(tag), (std::vector<uint32_t>{2}));
    std::string record = table.Record(1);
    table.Put(record, "ORDER", "3");
    table.Update(1, record, &list);
    // Record 1 now has ORDER 3, meets the condition and enters after record 2, whose key 2 is
    // smaller.
    EXPECT_EQ(Order(tag), (std::vector<uint32_t>{2, 1}));
    table.Put(record, "ORDER", "0");
    table.Update(1, record, &list);
    // With ORDER back at 0, record 1 leaves the tag again, and the checker then finds no stale
    // key.
    EXPECT_EQ(Order(tag), (std::vector<uint32_t>{2}));
    EXPECT_EQ(CheckCdxTag(tag, &table), std::vector<std::string>{});
}

TEST(CdxBuildTest, KeyTypeAndLengthComeFromTheExpression) {
    TTestTable table = PriceTable({{"Bolt", "1"}});
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    const std::string path = folder.File("T.CDX");
    // A character key here takes the full 100-byte width of LONGNAME as its length.
    AddIndexTag(path, "NAME", "UPPER(LONGNAME)", "", true, false, false, compiler, table);
    // The two STR(ORDER,8) parts join to 8 + 8 = 16 bytes.
    AddIndexTag(path, "ARCH", "STR(ORDER,8)+STR(ORDER,8)", "", true, false, false, compiler, table);
    TCdxFile file(path);
    file.Open(false, false, &compiler);
    EXPECT_EQ(file.FindTag("NAME")->KeyType(), 'C');
    EXPECT_EQ(file.FindTag("NAME")->KeyLength(), 100);
    EXPECT_EQ(file.FindTag("ARCH")->KeyLength(), 16);
}

TEST(CdxBuildTest, ReplacingATagLeavesItsBlocksUnusedUntilReindex) {
    TTestTable table = PriceTable({});
    for (int i = 0; i < 2000; ++i) {
        std::string record = table.Blank();
        // 7919 and 2000 share no factor, so i * 7919 % 2000 visits 0 to 1999 once each: every name
        // is distinct, in scrambled record order.
        table.Put(record, "NAME", "item " + std::to_string(i * 7919 % 2000));
        table.Put(record, "ORDER", std::to_string(i % 50));
        table.Append(record);
    }
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    const std::string path = folder.File("PRICE.CDX");
    AddIndexTag(path, "NAME", "UPPER(NAME)", "", true, false, false, compiler, table);
    AddIndexTag(path, "ORDER", "ORDER", "ORDER>0", true, false, false, compiler, table);
    const auto sizeWithTwo = fs::file_size(path);
    // A tag name that matches an existing one apart from case replaces that tag, now keyed on NAME
    // and descending. The old blocks stay in the file, so the file grows.
    AddIndexTag(path, "name", "NAME", "", true, true, false, compiler, table);
    const auto sizeAfterReplace = fs::file_size(path);
    EXPECT_GT(sizeAfterReplace, sizeWithTwo);

    TCdxIndexList list(table, compiler);
    TCdxFile& file = list.Open(path, false, true);
    // There are still two tags, so the replace did not add a third.
    ASSERT_EQ(file.TagCount(), 2);
    // Lookup ignores case and surrounding blanks.
    TCdxTag& name = list.FindTag(" Name ");
    EXPECT_EQ(name.KeyExpression(), "NAME");
    EXPECT_TRUE(name.Descending());
    EXPECT_EQ(CheckCdxTag(name, &table), std::vector<std::string>{});
    const std::vector<uint32_t> before = Order(name);

    // Reindex rebuilds the file without the unused blocks, so the file shrinks while the replaced
    // tag keeps the same order.
    list.Reindex();
    EXPECT_LT(fs::file_size(path), sizeAfterReplace);
    EXPECT_EQ(Order(list.FindTag("NAME")), before);
    for (int i = 0; i < file.TagCount(); ++i) {
        EXPECT_EQ(CheckCdxTag(file.Tag(i), &table), std::vector<std::string>{});
    }
    EXPECT_EQ(CheckCdxTag(file.StructuralTag(), nullptr), std::vector<std::string>{});
}

// Bulk-built leaves are full: no leaf but the last could take another key.
TEST(CdxBuildTest, BuiltLeavesAreFilledToCapacity) {
    TTestTable table = PriceTable({});
    for (int i = 0; i < 5000; ++i) {
        std::string record = table.Blank();
        // 7 and 5000 share no factor, so all 5000 names differ. With LONGNAME 100 bytes wide the
        // tag spreads over many leaves.
        table.Put(record, "LONGNAME", "name " + std::to_string(i * 7 % 5000));
        table.Append(record);
    }
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    const std::string path = folder.File("FULL.CDX");
    AddIndexTag(path, "LONG", "LONGNAME", "", true, false, false, compiler, table);
    TCdxFile file(path);
    file.Open(false, false, &compiler);
    TCdxTag& tag = *file.FindTag("LONG");
    EXPECT_EQ(CheckCdxTag(tag, &table), std::vector<std::string>{});
    uint32_t offset = tag.Root();
    TCdxNode node;
    // Descends from the root through each first child until it reaches a leaf, which is the
    // leftmost leaf.
    for (file.ReadNode(offset, 100, ' ', node); !node.IsLeaf();
         file.ReadNode(offset, 100, ' ', node)) {
        offset = node.Child(0);
    }
    int leaves = 0;
    // Follows right links across the leaf level until kCdxNoNode, reading each leaf's header for
    // its free space.
    while (offset != kCdxNoNode) {
        const TCdxLeafHeader header = TCdxLeafHeader::Read(file.ReadBlock(offset));
        file.ReadNode(offset, 100, ' ', node);
        ++leaves;
        // "name NNNN" keys: at most 4 bytes differ from the previous key.
        if (node.right != kCdxNoNode) {
            // The last leaf may be partly empty and is skipped. Every other leaf must have less
            // free space than layout.bytes plus the 4 differing bytes.
            EXPECT_LT(header.freeSpace, header.layout.bytes + 4);
        }
        offset = node.right;
    }
    // More than 40 leaves ensures the fullness check ran over many leaves, not one or two.
    EXPECT_GT(leaves, 40);
}

TEST(CdxBuildTest, EmptyTableGivesAnEmptyRootLeaf) {
    TTestTable table = PriceTable({});
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    AddIndexTag(folder.File("E.CDX"), "NAME", "NAME", "", true, false, false, compiler, table);
    TCdxFile file(folder.File("E.CDX"));
    file.Open(false, false, &compiler);
    TCdxTag& tag = *file.FindTag("NAME");
    // With no keys the tag is an empty root leaf: First fails and sets Eof, and a seek fails the
    // same way.
    EXPECT_FALSE(tag.First());
    EXPECT_TRUE(tag.Eof());
    EXPECT_FALSE(tag.SeekKey("A", false, true));
    EXPECT_TRUE(tag.Eof());
    EXPECT_EQ(CheckCdxTag(tag, &table), std::vector<std::string>{});
}

TEST(CdxBuildTest, RefusedTagNamesAndFileNames) {
    TTestTable table = PriceTable({{"a", "1"}});
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    EXPECT_EQ(ErrorOf([&] {
                  // A tag name made only of blanks is refused, and the message keeps the blanks as
                  // given.
                  AddIndexTag(folder.File("A.CDX"), "  ", "NAME", "", true, false, false, compiler,
                              table);
              }),
              "Cannot find index tag   ");
    // A path with no extension is not taken as a compound index: the message names A.ndx, and no
    // A.CDX appears.
    EXPECT_EQ(ErrorOf([&] {
                  AddIndexTag(folder.File("A"), "T", "NAME", "", true, false, false, compiler,
                              table);
              }),
              "Could not create file " + folder.File("A.ndx"));
    EXPECT_FALSE(fs::exists(folder.File("A.CDX")));
    // ".cdx" in any case makes a compound index.
    AddIndexTag(folder.File("b.Cdx"), "T", "NAME", "", true, false, false, compiler, table);
    EXPECT_TRUE(fs::exists(folder.File("b.Cdx")));
}

}  // namespace
