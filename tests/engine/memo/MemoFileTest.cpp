/*
 * Each test builds a one-record table with a character ID and a memo field, writes memos through
 * the record view, then checks the 10-character block pointer in the record and the raw bytes of
 * the memo file. The FoxPro cases use 64-byte blocks (block 8 sits at offset 512) and read the
 * next-free block number from the first four bytes of the FPT. The damage cases corrupt the file's
 * bytes or the pointer and expect the "Memo record is bad" message, while the dBase cases check
 * the DBT block layout of both formats.
 */
#include <gtest/gtest.h>

#include "tests/engine/table/DbfTestSupport.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/memo/MemoFile.h"

namespace {

class MemoFileTest : public DbfTempDirTest {
protected:
    // A table ID C(5), INFO M with one blank record.
    void MakeTable(TDbfTypes type) {
        TCreateDbfDataSet create;
        create.DBFType = type;
        create.CreateFields = {"ID;C;5;0", "INFO;M;10;0"};
        ASSERT_TRUE(create.BuildTableFile(Path("M.DBF")));
        table_.Open(Path("M.DBF"), true, true);
        // The appended blank record gives the tests a record 1 to write memos into.
        table_.BlankRecord();
        table_.Append();
    }
    uint32_t FptNextFree() {
        const std::string fpt = ReadFileBytes(Path("M.FPT"));
        // The four bytes are assembled big-endian into the next-free block number.
        return (uint32_t(uint8_t(fpt[0])) << 24) | (uint32_t(uint8_t(fpt[1])) << 16) |
               (uint32_t(uint8_t(fpt[2])) << 8) | uint8_t(fpt[3]);
    }
    // Offset 6 skips the deletion flag and the 5 bytes of ID, so this is the INFO pointer,
    // right-aligned with spaces.
    std::string Field() { return std::string(table_.Record() + 6, 10); }

    TDbfRecordFile table_;
};

TEST_F(MemoFileTest, FptAllocationReusesFittingBlocksAndNeverReclaims) {
    MakeTable(TDbfTypes::FoxPro2);
    auto& r = table_.Current();
    const std::string hundred(100, 'a');
    r.PutMemo(1, hundred);
    EXPECT_EQ(Field(), "         8");
    // 100 bytes plus the 8-byte block header make 108 bytes, which need two 64-byte blocks (8 and
    // 9), so the next free block is 10.
    EXPECT_EQ(FptNextFree(), 10u);
    std::string fpt = ReadFileBytes(Path("M.FPT"));
    // 10 blocks of 64 bytes give 640 bytes.
    ASSERT_EQ(fpt.size(), 640u);  // blocks 8 and 9, padded
    // The block header holds a big-endian type 1 and a length of 0x64, which is 100.
    EXPECT_EQ(fpt.substr(512, 8), std::string("\0\0\0\x01\0\0\0\x64", 8));
    EXPECT_EQ(fpt.substr(520, 100), hundred);

    // 50 bytes plus 8 still fit the two blocks already held, so the memo is rewritten in place.
    r.PutMemo(1, std::string(50, 'b'));
    EXPECT_EQ(Field(), "         8");
    EXPECT_EQ(FptNextFree(), 10u);
    r.PutMemo(1, std::string(200, 'c'));  // 208 bytes: blocks 10 to 13
    EXPECT_EQ(Field(), "        10");
    EXPECT_EQ(FptNextFree(), 14u);
    EXPECT_EQ(r.GetMemo(1), std::string(200, 'c'));
    fpt = ReadFileBytes(Path("M.FPT"));
    EXPECT_EQ(fpt.substr(520, 50), std::string(50, 'b'));  // the old memo stays

    // An empty memo sets the pointer to 0 and does not move the next-free block.
    r.PutMemo(1, "");
    EXPECT_EQ(Field(), "         0");
    EXPECT_EQ(r.GetMemo(1), "");
    EXPECT_EQ(FptNextFree(), 14u);
    r.PutRaw(1, "");
    EXPECT_EQ(r.GetMemo(1), "");
    EXPECT_EQ(r.GetFormatted(1), "");
    r.PutFormatted(1, "через формат");
    EXPECT_EQ(r.GetFormatted(1), "через формат");
}

TEST_F(MemoFileTest, BadBlocksRaiseTheMemoMessage) {
    MakeTable(TDbfTypes::FoxPro2);
    auto& r = table_.Current();
    r.PutMemo(1, "hello");
    table_.Update(1);
    const std::string bad = "Memo record is bad in " + Path("M.FPT");
    std::string fpt = ReadFileBytes(Path("M.FPT"));
    // Offset 515 is the low byte of the type word of block 8 (512 + 3).
    fpt[515] = 2;  // block type 2
    WriteFileBytes(Path("M.FPT"), fpt);
    EXPECT_EQ(DbfMessageOf([&] { r.GetMemo(1); }), bad);
    // Rewriting over a block that is no memo goes to new space.
    r.PutMemo(1, "x");
    // "hello" needs only 13 bytes, so the next free block was 9.
    EXPECT_EQ(Field(), "         9");

    struct Case {
        const char* what;
        const char* field;
    };
    // Block 999999 lies past the file's end, and block 3 (offset 192) lies inside the 512-byte
    // header.
    const Case cases[] = {{"past the end", "    999999"}, {"inside the header", "         3"}};
    for (const auto& c : cases) {
        r.PutRaw(1, c.field);
        EXPECT_EQ(DbfMessageOf([&] { r.GetMemo(1); }), bad) << c.what;
    }
    fpt = ReadFileBytes(Path("M.FPT"));
    // Block 9, which holds "x", starts at 576, so 579 is its type byte and 580 the high byte of
    // its length.
    fpt[579] = 1;
    fpt[580] = 0x7F;  // length far beyond the file
    WriteFileBytes(Path("M.FPT"), fpt);
    r.PutRaw(1, "9");
    EXPECT_EQ(DbfMessageOf([&] { r.GetMemo(1); }), bad);
}

TEST_F(MemoFileTest, DamagedNextFreePointerNeitherOverwritesNorInflates) {
    MakeTable(TDbfTypes::FoxPro2);
    auto& r = table_.Current();
    r.PutMemo(1, "first memo");
    table_.Update(1);
    for (const std::string& pointer :
         {std::string("\0\0\0\x08", 4), std::string("\x7F\0\0\0", 4)}) {
        std::string fpt = ReadFileBytes(Path("M.FPT"));
        fpt.replace(0, 4, pointer);
        WriteFileBytes(Path("M.FPT"), fpt);
        table_.BlankRecord();
        r.PutMemo(1, "second memo");
        EXPECT_EQ(Field(), "         9");
        // The file stays at 640 bytes, so a bogus pointer never grows it.
        EXPECT_EQ(ReadFileBytes(Path("M.FPT")).size(), 640u);
        ASSERT_TRUE(table_.Go(1));
        EXPECT_EQ(r.GetMemo(1), "first memo");
        // Cutting the file back to 9 blocks frees block 9 again for the next pointer.
        std::filesystem::resize_file(Path("M.FPT"), 576);
    }
}

TEST_F(MemoFileTest, ZeroBlockSizeIsBad) {
    MakeTable(TDbfTypes::FoxPro2);
    table_.Close();
    std::string fpt = ReadFileBytes(Path("M.FPT"));
    fpt[7] = 0;
    WriteFileBytes(Path("M.FPT"), fpt);
    table_.Open(Path("M.DBF"), true, true);
    ASSERT_TRUE(table_.First());
    table_.Current().PutRaw(1, "8");
    const std::string bad = "Memo record is bad in " + Path("M.FPT");
    EXPECT_EQ(DbfMessageOf([&] { table_.Current().GetMemo(1); }), bad);
    EXPECT_EQ(DbfMessageOf([&] { table_.Current().PutMemo(1, "x"); }), bad);
}

TEST_F(MemoFileTest, MissingMemoFileIsReportedOnFirstUse) {
    MakeTable(TDbfTypes::FoxPro2);
    table_.Close();
    std::filesystem::remove(Path("M.FPT"));
    table_.Open(Path("M.DBF"), true, true);
    ASSERT_TRUE(table_.First());
    // A pointer that is still blank never opens the memo file.
    EXPECT_EQ(table_.Current().GetMemo(1), "");  // no block: the file is not needed
    table_.Current().PutRaw(1, "8");
    EXPECT_EQ(DbfMessageOf([&] { table_.Current().GetMemo(1); }),
              "File " + Path("M.FPT") + " could not be found");
}

TEST_F(MemoFileTest, DbaseMemosRoundTrip) {
    // The folder is wiped on each pass, so each format starts from new files.
    for (TDbfTypes type : {TDbfTypes::DBaseIII, TDbfTypes::DBaseIV}) {
        table_.Close();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        MakeTable(type);
        auto& r = table_.Current();
        const std::string big(1000, 'z');
        r.PutMemo(1, "short text");
        // dBase files put the first memo in block 1.
        EXPECT_EQ(Field(), "         1");
        r.PutMemo(1, big);  // needs more blocks than the first memo had
        EXPECT_EQ(Field(), "         2");
        table_.Update(1);
        r.PutMemo(1, "again");
        EXPECT_EQ(Field(), "         2");
        EXPECT_EQ(r.GetMemo(1), "again");
        const std::string dbt = ReadFileBytes(Path("M.DBT"));
        // The 1000-byte memo fills blocks 2 and 3 of 512 bytes (offset 1024 is block 2), so block
        // 4 is next.
        EXPECT_EQ(dbt[0], 4);  // next free block
        if (type == TDbfTypes::DBaseIII) {
            // dBase III ends the text with two 0x1A bytes.
            EXPECT_EQ(dbt.substr(1024, 7), "again\x1A\x1A");
        } else {
            // dBase IV blocks start with FF FF 08 00 and a little-endian length of 13, which is
            // the 8-byte header plus 5 bytes of text.
            EXPECT_EQ(dbt.substr(1024, 13), std::string("\xFF\xFF\x08\0\x0D\0\0\0again", 13));
        }
    }
}

}  // namespace
