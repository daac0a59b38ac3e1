/*
 * Packs and zaps a small table with a memo field, after the fixture has built it with five
 * records. Pack drops the deleted records and keeps the others in order with their memos, while
 * zap leaves only the header and an empty memo file. Both are refused on a shared open.
 */
#include <gtest/gtest.h>

#include "tests/engine/table/DbfTestSupport.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/table/DbfRecordFile.h"

namespace {

class DbfPackTest : public DbfTempDirTest {
protected:
    // Five records ID "1".."5", INFO memo, 2 and 4 deleted.
    void SetUp() override {
        DbfTempDirTest::SetUp();
        TCreateDbfDataSet create;
        create.CreateFields = {"ID;C;3;0", "INFO;M;10;0"};
        ASSERT_TRUE(create.BuildTableFile(Path("T.DBF")));
        TDbfRecordFile t;
        t.Open(Path("T.DBF"), false, true);
        for (int i = 1; i <= 5; ++i) {
            t.BlankRecord();
            t.Current().PutRaw(0, std::to_string(i));
            t.Current().PutMemo(1, "memo " + std::to_string(i));
            t.Append();
            if (i % 2 == 0) t.MarkDeleted();
        }
    }
};

TEST_F(DbfPackTest, PackKeepsUndeletedRecordsInOrder) {
    for (const char* key : {"", "key"}) {
        // Each pass rebuilds the table; the second pass sets a password through an exclusive open
        // and then opens every time with that key.
        SetUp();
        TDbfRecordFile t;
        if (*key) {
            t.Open(Path("T.DBF"), false, true);
            t.SetPassword(key);
            t.Close();
        }
        t.Open(Path("T.DBF"), true, true, key);
        EXPECT_EQ(DbfMessageOf([&] { t.Pack(); }),
                  "Pack requires full access to file " + Path("T.DBF"));
        EXPECT_EQ(DbfMessageOf([&] { t.Zap(); }),
                  "Zap requires full access to file " + Path("T.DBF"));
        t.Close();
        t.Open(Path("T.DBF"), false, true, key);
        std::vector<std::pair<int, int>> progress;
        // Pack returns the number of removed records, two here, and reports progress starting at
        // (0, total).
        EXPECT_EQ(t.Pack([&](int done, int total) { progress.emplace_back(done, total); }), 2);
        EXPECT_EQ(progress.size(), 7u);
        EXPECT_EQ(progress.front(), std::make_pair(0, 5));
        EXPECT_EQ(t.RecordCount(), 3);
        std::vector<std::string> ids;
        while (t.Next()) ids.push_back(t.Current().GetFormatted(0) + "=" + t.Current().GetMemo(1));
        EXPECT_EQ(ids, (std::vector<std::string>{"1=memo 1", "3=memo 3", "5=memo 5"}));
        t.Close();
        const std::string bytes = ReadFileBytes(Path("T.DBF"));
        // The header is 32 bytes, plus a 32-byte descriptor for each of the two fields, plus one
        // terminator byte. Then come three records of 14 bytes (flag, 3-byte ID, 10-byte memo
        // reference) and one end byte.
        EXPECT_EQ(bytes.size(), 32u * 3 + 1 + 3 * 14 + 1);
        EXPECT_EQ(bytes.back(), 0x1A);
        // Byte 4 is the low byte of the header's record count.
        EXPECT_EQ(bytes[4], 3);
        TearDown();
    }
}

TEST_F(DbfPackTest, ZapLeavesHeaderAndEmptyMemoFile) {
    TDbfRecordFile t;
    t.Open(Path("T.DBF"), false, true);
    t.Zap();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_FALSE(t.First());
    t.BlankRecord();
    t.Current().PutMemo(1, "fresh");
    // Bytes 4 to 13 of the record are the INFO field, after the flag byte and the ID, and they now
    // hold the new memo's reference.
    EXPECT_EQ(std::string(t.Record() + 4, 10), "         8");
    t.Close();
    t.Open(Path("T.DBF"), false, true);
    t.Zap();
    t.Close();
    // After a zap the table file is the header alone, with its end byte.
    EXPECT_EQ(ReadFileBytes(Path("T.DBF")).size(), 32u * 3 + 1 + 1);
    const std::string fpt = ReadFileBytes(Path("T.FPT"));
    ASSERT_EQ(fpt.size(), 512u);
    EXPECT_EQ(fpt.substr(0, 4), std::string("\0\0\0\x08", 4));
}

}  // namespace
