/*
 * Tests how TCreateDbfDataSet turns text field definitions into a table file and its memo file.
 * ParseCreateFields is checked on its own against malformed lists, then BuildTableFile is run for
 * each table type and the header bytes it wrote are read back and compared. Other cases cover memo
 * file naming by letter case, the version byte of tables without memo fields, and the overwrite
 * prompt.
 */
#include <gtest/gtest.h>

#include "tests/engine/table/DbfTestSupport.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/table/DbfRecordFile.h"

namespace {

class CreateDbfDataSetTest : public DbfTempDirTest {};

TEST(ParseCreateFields, InvalidFieldLists) {
    const std::vector<std::vector<std::string>> invalid = {
        {},
        {"NAME;CC;10;0"},
        {"NAME;C;ten;0"},
        {"NAME;C;10"},
        {"NAME"},
        {"NAME;C;10;x"},
        {";C;10;0"},
        {"NAME;C;0;0"},
        {"NAME;N;300;0"},  // does not fit the width byte
        {"ID;C;11;0", "Name;C;10;0", "PRICE;N;15;2", "NAME;N;5;0"},
        {"LONGFIELDNAME1;C;1;0", "LONGFIELDNAM2;C;1;0"},  // equal once cut to ten
    };
    // Every malformed list must raise the same message; the last line is printed so a failing case
    // can be told apart.
    for (const auto& lines : invalid) {
        EXPECT_EQ(DbfMessageOf([&] { ParseCreateFields(lines); }), "Field list is invalid")
            << (lines.empty() ? "(empty)" : lines.back());
    }
    // Trailing semicolons and spaces are tolerated, lower-case names and types are kept as
    // written, and a character field may be wider than 255 although a numeric one may not.
    const auto defs =
        ParseCreateFields({"NAME;C;10;0;", "price;n;15;2 ; ;", "BIG;C;300;0", "D;D;0;0"});
    ASSERT_EQ(defs.size(), 4u);
    EXPECT_EQ(defs[1].name, "price");
    EXPECT_EQ(defs[1].type, 'n');
    EXPECT_EQ(defs[1].width, 15);
    EXPECT_EQ(defs[1].decimals, 2);
    EXPECT_EQ(defs[2].width, 300);
}

TEST_F(CreateDbfDataSetTest, BuildersWriteVersionWidthsAndMemoFiles) {
    struct Case {
        TDbfTypes type;
        unsigned char version;
        const char* memoName;
        std::string memoStart;
    };
    const Case cases[] = {
        {TDbfTypes::FoxPro2, 0xF5, "T.FPT", std::string("\0\0\0\x08\0\0\0\x40", 8)},
        {TDbfTypes::DBaseIII, 0x83, "T.DBT", std::string("\x01\0\0\0", 4)},
        {TDbfTypes::Clipper, 0x83, "T.DBT", std::string("\x01\0\0\0", 4)},
        {TDbfTypes::DBaseIV, 0x8B, "T.DBT", std::string("\x01\0\0\0\0\0\0\0T\0", 10)},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty directory so no file left by the previous type is reused.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        TCreateDbfDataSet create;
        create.DBFType = c.type;
        // Memo, date and logical widths and the decimals of non-numeric fields are given wrong
        // here; the checks below show the builder replaces the widths with 10, 8 and 1 and the
        // decimals with 0.
        create.CreateFields = {"name;c;300;5", "info;m;4;2", "born;d;3;0", "ok;l;9;0",
                               "sum;n;12;3"};
        ASSERT_TRUE(create.BuildTableFile(Path("T")));
        const std::string bytes = ReadFileBytes(Path("T.DBF"));
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), c.version);
        // A 32-byte header, one 32-byte descriptor per field and two more bytes: 32 + 5 * 32 + 2 =
        // 194.
        ASSERT_EQ(bytes.size(), 32u + 5 * 32 + 2);
        // Names are stored upper-cased and zero-padded to 11 bytes.
        EXPECT_EQ(bytes.substr(32, 11), std::string("NAME\0\0\0\0\0\0\0", 11));
        EXPECT_EQ(bytes[43], 'C');
        EXPECT_EQ(static_cast<unsigned char>(bytes[48]), 44);  // 300 = 44 + 256
        // A character width above 255 puts its high byte in the decimals slot: 44 + 1 * 256 = 300.
        EXPECT_EQ(bytes[49], 1);
        EXPECT_EQ(bytes[64 + 11], 'M');
        EXPECT_EQ(bytes[64 + 16], 10);
        EXPECT_EQ(bytes[64 + 17], 0);
        EXPECT_EQ(bytes[96 + 16], 8);
        EXPECT_EQ(bytes[128 + 16], 1);
        EXPECT_EQ(bytes[160 + 16], 12);
        EXPECT_EQ(bytes[160 + 17], 3);
        // Header bytes 12 to 31 are all zero for every type.
        EXPECT_EQ(bytes.substr(12, 20), std::string(20, '\0'));
        const std::string memo = ReadFileBytes(Path(c.memoName));
        ASSERT_EQ(memo.size(), 512u) << c.memoName;
        EXPECT_EQ(memo.substr(0, c.memoStart.size()), c.memoStart);

        TDbfRecordFile t;
        t.Open(Path("t.dbf"), true, false);
        // One leading byte plus the forced widths: 1 + 300 + 10 + 8 + 1 + 12 = 332.
        EXPECT_EQ(t.RecordLength(), 1 + 300 + 10 + 8 + 1 + 12);
        EXPECT_EQ(t.Field(0).width, 300);
        // On reading, the width is rebuilt from both bytes and the character field reports no
        // decimals.
        EXPECT_EQ(t.Field(0).decimals, 0);
    }
}

TEST_F(CreateDbfDataSetTest, MemoFileNameFollowsTheCaseOfTheTableExtension) {
    TCreateDbfDataSet create;
    create.CreateFields = {"INFO;M;10;0"};
    // The default type writes an .fpt memo; a lower-case table extension gives a lower-case memo
    // extension.
    ASSERT_TRUE(create.BuildTableFile(Path("order.dbf")));
    EXPECT_TRUE(std::filesystem::exists(Path("order.fpt")));
    create.DBFType = TDbfTypes::DBaseIII;
    ASSERT_TRUE(create.BuildTableFile(Path("lower.dbf")));
    EXPECT_TRUE(std::filesystem::exists(Path("lower.dbt")));
    // An existing memo file is found in any case and replaced.
    WriteFileBytes(Path("MIXED.Fpt"), "old");
    create.DBFType = TDbfTypes::FoxPro2;
    // The memo file already on disk is overwritten under its mixed-case name instead of a new
    // upper-case file being added.
    ASSERT_TRUE(create.BuildTableFile(Path("MIXED.DBF")));
    EXPECT_EQ(ReadFileBytes(Path("MIXED.Fpt")).size(), 512u);
    EXPECT_FALSE(std::filesystem::exists(Path("MIXED.FPT")));
    TDbfRecordFile t;
    t.Open(Path("mixed"), true, true);  // ".DBF" added, name matched ignoring case
    EXPECT_EQ(t.FileName(), Path("MIXED.DBF"));
    EXPECT_EQ(t.TableName(), "MIXED");
    t.BlankRecord();
    // A memo is written so the table uses its memo file, whose name must be the mixed-case one
    // found on disk.
    t.Current().PutMemo(0, "found");
    EXPECT_EQ(t.Memo().FileName(), Path("MIXED.Fpt"));
}

TEST_F(CreateDbfDataSetTest, TableWithoutMemoIsVersion3WithoutMemoFile) {
    TCreateDbfDataSet create;
    create.DBFType = TDbfTypes::DBaseIV;
    create.CreateFields = {"A;C;1;0"};
    ASSERT_TRUE(create.BuildTableFile(Path("A.DBF")));
    // Without memo fields even DBaseIV gets this plain version byte, and no .DBT is written.
    EXPECT_EQ(ReadFileBytes(Path("A.DBF"))[0], 0x03);
    EXPECT_FALSE(std::filesystem::exists(Path("A.DBT")));
}

TEST_F(CreateDbfDataSetTest, OverwriteIsAskedUnlessAutomatic) {
    WriteFileBytes(Path("X.DBF"), "old");
    TCreateDbfDataSet create;
    create.CreateFields = {"A;C;1;0"};
    std::vector<std::string> asked;
    bool answer = false;
    // Records every question and answers with whatever answer holds at the time.
    create.ConfirmOverwrite = [&](const std::string& q) {
        asked.push_back(q);
        return answer;
    };
    // A refusal returns false and leaves the old file unchanged.
    EXPECT_FALSE(create.BuildTableFile(Path("X.DBF")));
    EXPECT_EQ(ReadFileBytes(Path("X.DBF")), "old");
    answer = true;
    EXPECT_TRUE(create.BuildTableFile(Path("X.DBF")));
    // One field: 32 + 32 + 2 = 66 bytes.
    EXPECT_EQ(ReadFileBytes(Path("X.DBF")).size(), 66u);
    EXPECT_EQ(asked, (std::vector<std::string>(2, "Table exists.  Do you want to overwrite?")));
    create.AutoOverwrite = true;
    // AutoOverwrite skips the prompt, so asked stays at two.
    EXPECT_TRUE(create.BuildTableFile(Path("X.DBF")));
    EXPECT_EQ(asked.size(), 2u);
    // The question comes before the field list is checked.
    create.AutoOverwrite = false;
    create.CreateFields = {"bad"};
    answer = false;
    // Refusing returns false before the bad field list is parsed; only after a yes does parsing
    // throw.
    EXPECT_FALSE(create.BuildTableFile(Path("X.DBF")));
    answer = true;
    EXPECT_EQ(DbfMessageOf([&] { create.BuildTableFile(Path("X.DBF")); }), "Field list is invalid");
}

}  // namespace
