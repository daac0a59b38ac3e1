// Tables written by other programs (tests/data/wild, made by make_wild.py):
// numeric fields without digits, Visual FoxPro 0x31 and 0x32 tables, and the
// layouts the engine refuses with a reason instead of reading garbage.

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/table/DbfFieldCodec.h"
#include "engine/table/DbfRecordFile.h"
#include "tests/engine/table/DbfTestSupport.h"

namespace {

class WildTableTest : public DbfTempDirTest {
protected:
    std::string Copy(const std::string& name) {
        const std::string target = Path(name);
        std::filesystem::copy_file(DbfTestDataPath("wild/" + name), target);
        return target;
    }
};

TEST_F(WildTableTest, DigitlessNumericFieldsReadAsEmpty) {
    TDbfRecordFile t;
    t.Open(Copy("numeric_empty.dbf"), true, false);
    struct Case {
        int recNo;
        double qty, cnt;
        const char* qtyText;
        const char* cntText;
    };
    const Case cases[] = {
        {1, 0, 0, "", ""},          // "   .   " and "*****"
        {2, 1.5, 3, "1.50", "3"},   // ordinary numbers
        {3, 0, 0, "0.00", ""},      // blank reads as 0 shown as 0.00; "   -." is digitless
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recNo);
        ASSERT_TRUE(t.Go(c.recNo));
        auto& r = t.Current();
        EXPECT_EQ(r.GetNumber(1), c.qty);
        EXPECT_EQ(r.GetNumber(2), c.cnt);
        EXPECT_EQ(r.GetFormatted(1), c.qtyText);
        EXPECT_EQ(r.GetFormatted(2), c.cntText);
    }
    EXPECT_TRUE(IsDigitlessNumberText("  *** "));
    EXPECT_TRUE(IsDigitlessNumberText(" . "));
    EXPECT_FALSE(IsDigitlessNumberText("   "));
    EXPECT_FALSE(IsDigitlessNumberText("1.*"));
    EXPECT_FALSE(IsDigitlessNumberText("x"));
}

TEST_F(WildTableTest, RefusedLayoutsNameTheirReason) {
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"bad_version.dbf", "unknown version byte 0x02"},
        {"bad_reclen0.dbf", "the record length is 0"},
        {"bad_noterm.dbf", "no terminator (0x0D) after the field descriptors"},
        {"bad_pastheader.dbf", "the field descriptors run past the header length 65"},
        {"bad_fieldtype.dbf", "field ODD has type 0x01, which this program does not read"},
        {"dbase7.dbf",
         "a dBase 7 table (48-byte field descriptors), a layout this program does not read"},
        {"vfp9_varchar.dbf", "field NOTE has type V, which this program does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Copy(c.file);
        TDbfRecordFile t;
        try {
            t.Open(path, true, false);
            ADD_FAILURE() << "opened";
        } catch (const EDbfInvalidHeader& e) {
            EXPECT_EQ(std::string(e.what()), "Table Header for " + path + " is invalid");
            EXPECT_EQ(e.Reason(), c.reason);
        }
        EXPECT_FALSE(t.Active());
    }
}

TEST_F(WildTableTest, VisualFoxAutoIncrementTableReadsAndKeepsItsDescriptors) {
    const std::string path = Copy("vfp_autoinc.dbf");
    const std::string before = ReadFileBytes(path);
    {
        TDbfRecordFile t;
        t.Open(path, true, true);
        EXPECT_EQ(t.Version(), 0x31);
        ASSERT_EQ(t.FieldCount(), 2);
        EXPECT_TRUE(t.Field(0).binary);
        ASSERT_TRUE(t.Go(3));
        EXPECT_EQ(t.Current().GetNumber(0), 3);
        EXPECT_EQ(t.Current().GetFormatted(1), "Vera");
        t.BlankRecord();
        t.Current().PutNumber(0, 4);
        t.Current().PutRaw(1, "Gleb");
        EXPECT_EQ(t.Append(), 4);
    }
    const std::string after = ReadFileBytes(path);
    // Version byte and the descriptors (auto-increment next value and step) stay.
    EXPECT_EQ(after[0], before[0]);
    const size_t descriptors = 32, length = 2 * 32 + 1 + 263;
    EXPECT_EQ(after.substr(descriptors, length), before.substr(descriptors, length));
    TDbfRecordFile t;
    t.Open(path, true, false);
    ASSERT_TRUE(t.Go(4));
    EXPECT_EQ(t.Current().GetNumber(0), 4);
}

TEST_F(WildTableTest, VisualFox9TableOfKnownTypesReads) {
    TDbfRecordFile t;
    t.Open(Copy("vfp9.dbf"), true, false);
    EXPECT_EQ(t.Version(), 0x32);
    ASSERT_TRUE(t.Go(1));
    EXPECT_EQ(t.Current().GetNumber(0), 7);
    EXPECT_EQ(t.Current().GetFormatted(1), "Gleb");
}

}  // namespace

namespace {

TEST_F(WildTableTest, GeneralFieldsReadTheirObjectBlocks) {
    Copy("general.fpt");
    TDbfRecordFile t;
    t.Open(Copy("general.dbf"), true, false);
    ASSERT_TRUE(t.Go(1));
    auto& r = t.Current();
    EXPECT_EQ(r.GetMemo(1), "plain text memo");
    // Block type 2: an embedded object.
    EXPECT_EQ(r.GetMemo(2), std::string("\x01\x05\x00\x00OLE object bytes", 20));
    EXPECT_EQ(r.GetFormatted(2), "-GENERAL--");
    // A text memo field pointing at an object block is still no memo.
    std::vector<char> record(t.Record(), t.Record() + t.RecordLength());
    std::memcpy(record.data() + t.Field(1).position, record.data() + t.Field(2).position, 4);
    TDbfRecordView other(t, record.data());
    EXPECT_EQ(DbfMessageOf([&] { other.GetMemo(1); }),
              "Memo record is bad in " + Path("general.fpt"));
    // Type 0 (a picture) reads in both.
    ASSERT_TRUE(t.Go(2));
    EXPECT_EQ(t.Current().GetMemo(2), "GIF89a");
}

}  // namespace

namespace {

// Letters the engine does not decode (FoxPro 2's P picture field) read as
// their bytes in older tables; only a type byte that is no letter is refused.
TEST_F(WildTableTest, OtherTypeLettersOfOlderTablesReadAsBytes) {
    const std::string path = Copy("numeric_empty.dbf");
    std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes[32 * 3 + 11], 'N');  // CNT
    bytes[32 * 3 + 11] = 'P';
    WriteFileBytes(path, bytes);
    TDbfRecordFile t;
    t.Open(path, true, false);
    ASSERT_TRUE(t.Go(2));
    EXPECT_EQ(t.Field(2).type, 'P');
    EXPECT_EQ(t.Current().GetRaw(2), "    3");
}

}  // namespace
