// Datasets over tables written by other programs (tests/data/wild, made by
// make_wild.py): field names in the table's code page, binary field types in
// filters and expressions.

#include "engine/expr/ExpUserLink.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxTag.h"
#include "engine/index/DbfIndexSource.h"
#include "tests/engine/data/DbfDataSetTestSupport.h"

namespace {

using WildDataSetTest = DbfDataSetTestBase;

TEST_F(WildDataSetTest, CyrillicFieldNamesFollowTheTableCodePage) {
    struct Case {
        const char* table;
        bool translate;
    };
    const Case cases[] = {{"cyrillic866.dbf", true}, {"cyrillic1251.dbf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        CopyFixture(std::string("wild/") + c.table);
        TDbfDataSet ds;
        ds.SetTranslateASCII(c.translate);
        OpenOn(ds, c.table);
        EXPECT_EQ(ds.FieldByName("ЦЕНА").AsFloat(), 1.5);
        EXPECT_EQ(ds.FieldByName("ТОВАР").AsString(), "Хлеб");
        ds.SetFilter("ЦЕНА > 1 .AND. ТОВАР = 'Хлеб'");
        ds.SetFiltered(true);
        EXPECT_EQ(VisibleRecNos(ds), std::vector<int>{1});
        ds.SetFilter("ЦЕНА > 2");
        EXPECT_EQ(VisibleRecNos(ds), std::vector<int>{});
    }
}

}  // namespace

namespace {

// Visual FoxPro's binary types are numbers and date-times to expressions and
// keep FoxPro's key forms in tags (integer keys in four bytes).
TEST_F(WildDataSetTest, BinaryFieldTypesFilterSeekAndRange) {
    CopyFixture("wild/binary.dbf");
    {
        TDbfDataSet ds;
        OpenOn(ds, "binary.dbf");
        ds.AddIndexTag("binary.cdx", "ID", false, true, "", "ORDERID");
        ds.AddIndexTag("binary.cdx", "SHIP", false, true, "", "SHIPPED");
        ds.AddIndexTag("binary.cdx", "RATE", false, true, "", "RATE");
        ds.AddIndexTag("binary.cdx", "PRICE", false, true, "", "PRICE");
    }
    TDbfDataSet ds;
    OpenOn(ds, "binary.dbf", {"binary.cdx"}, "ID");
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{2, 3, 1}));
    struct Filter {
        const char* expression;
        std::vector<int> recNos;
    };
    const Filter filters[] = {
        {"ORDERID=10248", {1}},
        {"STR(ORDERID,5)='10248'", {1}},
        {"ORDERID+1 > 3 .AND. PRICE > 0", {1}},
        {"EMPTY(SHIPPED)", {2}},
        {"SHIPPED > CTOD('01.01.2000')", {3, 1}},
        {"RATE < 0 .AND. PRICE = -2", {2}},
        {"EMPTY(RATE)", {3}},
    };
    for (const Filter& f : filters) {
        SCOPED_TRACE(f.expression);
        ds.SetFilter(f.expression);
        ds.SetFiltered(true);
        EXPECT_EQ(VisibleRecNos(ds), f.recNos);
        ds.SetFiltered(false);
    }
    struct Seek {
        const char* tag;
        const char* key;
        int recNo;  // 0: not found
    };
    const Seek seeks[] = {
        {"ID", "3", 3},      {"ID", "-5", 2},    {"ID", "10248", 1}, {"ID", "4", 0},
        {"RATE", "1.5", 1},  {"RATE", "-0.25", 2}, {"PRICE", "12.5", 1},
        {"SHIP", "20000101 01:02:03", 1}, {"SHIP", "20000102", 3},
    };
    for (const Seek& s : seeks) {
        SCOPED_TRACE(std::string(s.tag) + " " + s.key);
        ds.SetIndexName(s.tag);
        const bool found = ds.SeekKey(s.key, true, false);
        EXPECT_EQ(found, s.recNo != 0);
        if (found) {
            EXPECT_EQ(ds.RecNo(), s.recNo);
        }
    }
    ds.SetIndexName("ID");
    ds.SetKeyRange("0", "5000");
    EXPECT_EQ(VisibleRecNos(ds), std::vector<int>{3});
}

}  // namespace

namespace {

// Replaces the one occurrence of from by to (same length) in a file.
void PatchFile(const std::string& path, const std::string& from, const std::string& to) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_EQ(bytes.find(from, at + 1), std::string::npos) << from;
    ASSERT_EQ(from.size(), to.size());
    bytes.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A tag whose expression does not compile here is set aside with a message
// naming it, its expression and the reason; the file's other tags work.
TEST_F(WildDataSetTest, UncompilableTagLeavesTheOtherTagsWorking) {
    struct Case {
        const char* key;
        const char* patched;
        bool database;  // the table belongs to a database container
        const char* reason;
    };
    const Case cases[] = {
        {"STR(ORDERID)", "XYZ(ORDERID)", false, "there is no function XYZ"},
        {"ORDERID+RATE", "CUSTOMERNUMB", false, "the table has no field CUSTOMERNUMB"},
        {"ORDERID+RATE", "CUSTOMERNUMB", true,
         "the table has no field CUSTOMERNUMB; the table belongs to a database container, "
         "which keeps its long field names and which this program does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patched);
        const std::string table = CopyFixture("wild/binary.dbf");
        std::filesystem::remove(Path("binary.cdx"));
        {
            TDbfDataSet ds;
            OpenOn(ds, "binary.dbf");
            ds.AddIndexTag("binary.cdx", "ID", false, true, "", "ORDERID");
            ds.AddIndexTag("binary.cdx", "ODD", false, true, "", c.key);
        }
        PatchFile(Path("binary.cdx"), c.key, c.patched);
        if (c.database) {
            std::string bytes = ReadBytes(table);
            bytes[28] = static_cast<char>(bytes[28] | 0x04);
            std::ofstream(table, std::ios::binary | std::ios::trunc) << bytes;
        }
        const std::string message = std::string("Index tag ODD (key ") + c.patched +
                                    ") cannot be used: " + c.reason;
        TDbfDataSet ds;
        OpenOn(ds, "binary.dbf", {"binary.cdx"}, "ID");
        EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{2, 3, 1}));
        EXPECT_TRUE(ds.SeekKey("3", true, false));
        EXPECT_EQ(ds.RecNo(), 3);
        EXPECT_EQ(MessageOf([&] { ds.SetIndexName("ODD"); }), message);
        // Writes would leave the tag behind: they are refused with the message.
        ds.SetIndexName("ID");
        ds.First();
        ds.Edit();
        ds.FieldByName("ORDERID").SetAsInteger(11);
        EXPECT_EQ(MessageOf([&] { ds.Post(); }), message);
        ds.Cancel();
        EXPECT_EQ(ds.FieldByName("ORDERID").AsFloat(), -5);
        ds.Close();
        std::filesystem::remove(table);
    }
}

}  // namespace

namespace {

// Keys of a nullable field begin with FoxPro's flag byte: 0x80 before a
// value, 0x00 for null, which sorts first.
TEST_F(WildDataSetTest, NullableFieldTagsCarryTheNullFlag) {
    CopyFixture("wild/nullable.dbf");
    {
        TDbfDataSet ds;
        OpenOn(ds, "nullable.dbf");
        ds.AddIndexTag("nullable.cdx", "NAME", false, true, "", "NAME");
    }
    const std::string cdx = ReadBytes(Path("nullable.cdx"));
    EXPECT_NE(cdx.find(std::string("\x80") + "Anna"), std::string::npos);
    TDbfDataSet ds;
    OpenOn(ds, "nullable.dbf", {"nullable.cdx"}, "NAME");
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{2, 1, 3}));
    struct Seek {
        const char* key;
        bool exact;
        int recNo;  // 0: not found
    };
    const Seek seeks[] = {{"Anna", true, 1}, {"Bor", false, 3}, {"Bor", true, 0}, {"Zed", false, 0}};
    for (const Seek& s : seeks) {
        SCOPED_TRACE(s.key);
        const bool found = ds.SeekKey(s.key, s.exact, false);
        EXPECT_EQ(found, s.recNo != 0);
        if (found) {
            EXPECT_EQ(ds.RecNo(), s.recNo);
        }
    }
    ds.SetKeyRange("A", "Azz");
    EXPECT_EQ(VisibleRecNos(ds), std::vector<int>{1});
    ds.SetKeyRange("", "");
    // A value written into the null record moves its key behind the flag byte.
    ds.First();
    ASSERT_EQ(ds.RecNo(), 2);
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("Ada");
    ds.Post();
    EXPECT_TRUE(ds.SeekKey("Anna", true, false));
    EXPECT_EQ(ds.RecNo(), 1);
}

}  // namespace

namespace {

// A dBase III table with a dBase IV memo file (1024-byte blocks): each memo is
// exactly its stored length, also where an older text or a stray 0x1A lies
// within the block.
TEST_F(WildDataSetTest, DbaseFourMemoReadsItsStoredLength) {
    CopyFixture("wild/dbase4memo.dbf");
    CopyFixture("wild/dbase4memo.dbt");
    TDbfDataSet ds;
    ds.SetTranslateASCII(false);
    OpenOn(ds, "dbase4memo.dbf");
    const char* notes[] = {"short note", "ends at\x1A the length", ""};
    for (const char* note : notes) {
        SCOPED_TRACE(note);
        EXPECT_EQ(ds.FieldByName("NOTES").AsString(), note);
        EXPECT_EQ(ds.FieldByName("NOTES").IsNull(), *note == '\0');
        ds.Next();
    }
    EXPECT_TRUE(ds.Eof());
}

}  // namespace

namespace {

// Visual FoxPro's null flags: a null value of any type is null to the
// dataset (shown empty), apart from an empty text or a zero; writing a value
// clears the flag, writing null sets it, and new records hold no nulls.
TEST_F(WildDataSetTest, NullValuesOfEveryTypeAreNull) {
    CopyFixture("wild/nulltypes.dbf");
    const char* const names[] = {"NAME", "QTY", "DAY", "ID", "OK", "CODE"};
    auto shown = [&](TDbfDataSet& ds) {
        std::vector<std::string> out;
        for (const char* name : names) {
            const TField& f = ds.FieldByName(name);
            out.push_back(f.IsNull() ? "<null>" : f.AsString());
            if (f.IsNull()) {
                EXPECT_EQ(f.DisplayText(), "") << name;
            }
        }
        return out;
    };
    using Values = std::vector<std::string>;
    {
        TDbfDataSet ds;
        OpenOn(ds, "nulltypes.dbf");
        ds.First();
        const Values first = shown(ds);
        EXPECT_EQ(first[0], "Anna");
        EXPECT_EQ(first[1], "12");
        EXPECT_NE(first[2], "<null>");
        EXPECT_EQ((Values(first.begin() + 3, first.end())), (Values{"7", "True", "A1"}));
        ds.Next();
        EXPECT_EQ(shown(ds), (Values{"<null>", "<null>", "<null>", "<null>", "<null>", "B2"}));
        ds.Next();
        // A blank text is null to the dataset anyway; the zero is a value.
        EXPECT_EQ(shown(ds), (Values{"<null>", "0", "<null>", "-3", "False", "C3"}));

        // Record 2: values written into null fields; record 1: null written.
        ds.First();
        ds.Next();
        ds.Edit();
        ds.FieldByName("QTY").SetAsInteger(5);
        ds.FieldByName("ID").SetAsInteger(0);
        ds.Post();
        ds.First();
        ds.Edit();
        ds.FieldByName("DAY").Clear();
        ds.FieldByName("ID").Clear();
        ds.Post();
        ds.Append();
        ds.FieldByName("CODE").SetAsString("D4");
        ds.Post();
    }
    TDbfDataSet ds;
    OpenOn(ds, "nulltypes.dbf");
    ds.First();
    EXPECT_EQ(shown(ds), (Values{"Anna", "12", "<null>", "<null>", "True", "A1"}));
    ds.Next();
    EXPECT_EQ(shown(ds), (Values{"<null>", "5", "<null>", "0", "<null>", "B2"}));
    ds.Last();
    EXPECT_EQ(shown(ds), (Values{"<null>", "0", "<null>", "0", "False", "D4"}));
    TDbfRecordFile file;
    file.Open(Path("nulltypes.dbf"), true, false);
    file.Go(4);
    EXPECT_EQ(file.Record()[file.Field(6).position], '\0');  // no null flag set
}

}  // namespace

namespace {

// A table of a database container: tags, FOR expressions and filters use the
// long field names the container keeps (contact_type_id for CONTACT_TY) next
// to the 10-letter ones; without the container a long name reaches the field
// whose 10 letters it begins with.
TEST_F(WildDataSetTest, DatabaseContainerLongFieldNames) {
    CopyFixture("wild/contacts.dbf");
    CopyFixture("wild/shop.dbc");
    CopyFixture("wild/shop.dct");
    {
        TDbfDataSet ds;
        OpenOn(ds, "contacts.dbf");
        ds.AddIndexTag("contacts.cdx", "TYPE", false, true, "", "contact_type_id");
        ds.AddIndexTag("contacts.cdx", "NAME", false, true, "", "UPPER(customer_name)");
        ds.AddIndexTag("contacts.cdx", "TITLE", false, true, "contacts.contact_title <> 'Mr'",
                       "BINTOC(contact_type_id) + CONTACT_TI");
    }
    // An integer field alone keys in four bytes, also under its long name.
    EXPECT_NE(ReadBytes(Path("contacts.cdx")).find("\x7F\xFF\xFF\xFF"), std::string::npos);
    for (const bool container : {true, false}) {
        SCOPED_TRACE(container ? "with the container" : "without the container");
        if (!container) std::filesystem::remove(Path("shop.dbc"));
        TDbfDataSet ds;
        OpenOn(ds, "contacts.dbf", {"contacts.cdx"}, "TYPE");
        EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{2, 1, 3}));
        EXPECT_TRUE(ds.SeekKey("2", true, false));
        EXPECT_EQ(ds.RecNo(), 1);
        ds.SetIndexName("NAME");
        EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{3, 1, 2}));
        ds.SetIndexName("TITLE");
        EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{3, 1}));
        ds.SetIndexName("TYPE");
        const std::pair<const char*, std::vector<int>> filters[] = {
            {"contact_type_id = 2 .AND. CONTACT_TY > 0", {1, 3}},
            {"CONTACTS.customer_name = 'Petrov'", {2}},
            {"contacts->Contact_Title = 'Dr' .OR. id = 1", {1, 3}},
        };
        for (const auto& [filter, recNos] : filters) {
            SCOPED_TRACE(filter);
            ds.SetFilter(filter);
            ds.SetFiltered(true);
            EXPECT_EQ(VisibleRecNos(ds), recNos);
            ds.SetFiltered(false);
        }
        // A key that keeps its key form follows an edit made through the short name.
        ds.First();
        ds.Edit();
        ds.FieldByName("CONTACT_TY").SetAsInteger(5);
        ds.Post();
        EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{1, 3, 2}));
        ds.Last();
        ds.Edit();
        ds.FieldByName("contact_ty").SetAsInteger(-1);
        ds.Post();
        EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{2, 1, 3}));
    }
    // A long name that begins with no field's 10 letters is no field.
    TDbfDataSet ds;
    OpenOn(ds, "contacts.dbf");
    EXPECT_EQ(MessageOf([&] {
                  ds.AddIndexTag("contacts.cdx", "KIND", false, true, "", "contact_kind");
              }),
              "the table has no field CONTACT_KIND; the table belongs to the database container "
              "..\\wild\\shop.dbc, which keeps its long field names and is not there");
}

}  // namespace

namespace {

// Every tag of the index file checked against the table, as "TAG: problem".
std::vector<std::string> CheckTags(const std::string& tablePath, const std::string& indexPath) {
    TDbfRecordFile table;
    table.Open(tablePath, true, false);
    TExpUserLink link(&table.Current());
    TDbfIndexKeyCompiler compiler(table, link);
    TDbfIndexRecordSource source(table);
    TCdxFile cdx(indexPath);
    cdx.Open(true, false, &compiler);
    std::vector<std::string> problems;
    for (int i = 0; i < cdx.TagCount(); ++i) {
        for (const std::string& p : CheckCdxTag(cdx.Tag(i), &source))
            problems.push_back(cdx.Tag(i).Name() + ": " + p);
    }
    return problems;
}

// The check builds each record's key as the tag writer does: integer keys in
// four bytes and nullable keys behind their flag byte check sound, and a
// record changed behind the index's back is reported with readable keys.
TEST_F(WildDataSetTest, CheckOfIntegerAndNullableKeys) {
    CopyFixture("wild/nulltypes.dbf");
    {
        TDbfDataSet ds;
        OpenOn(ds, "nulltypes.dbf");
        ds.AddIndexTag("nulltypes.cdx", "ID", false, true, "", "ID");
        ds.AddIndexTag("nulltypes.cdx", "QTY", false, true, "", "QTY");
        ds.AddIndexTag("nulltypes.cdx", "CODE", false, true, "", "BINTOC(ID, 2) + CODE");
    }
    auto check = [&] { return CheckTags(Path("nulltypes.dbf"), Path("nulltypes.cdx")); };
    EXPECT_EQ(check(), std::vector<std::string>{});
    {
        // Record 1: ID 7 becomes 8; record 2: QTY null becomes 5.
        TDbfRecordFile table;
        table.Open(Path("nulltypes.dbf"), false, true);
        table.Go(1);
        table.Current().PutNumber(3, 8);
        table.Update(1);
        table.Go(2);
        table.Current().PutNumber(1, 5);
        table.Current().PutNull(1, false);
        table.Update(2);
    }
    EXPECT_EQ(check(), (std::vector<std::string>{
                           "CODE: record 1: key '\\x80\\x07A1' in the tag, '\\x80\\x08A1' in the table",
                           "ID: record 1: key 7 in the tag, 8 in the table",
                           "QTY: record 2: key null in the tag, 5 in the table",
                       }));
}

}  // namespace

namespace {

// FoxPro gives the keys of any expression over nullable fields the null flag
// byte; this engine flags a nullable field alone. A stored tag whose keys are
// one byte longer than its expression's takes the flag: it orders, seeks,
// follows edits and checks sound.
TEST_F(WildDataSetTest, StoredNullFlagOfAnExpressionOverNullableFields) {
    CopyFixture("wild/nulltypes.dbf");
    {
        TDbfDataSet ds;
        OpenOn(ds, "nulltypes.dbf");
        ds.AddIndexTag("nulltypes.cdx", "NM", false, true, "", "NAME   ");
    }
    // The same keys (flag byte and name) under an expression that is no field alone.
    PatchFile(Path("nulltypes.cdx"), "NAME   ", "NAME+''");
    TDbfDataSet ds;
    OpenOn(ds, "nulltypes.dbf", {"nulltypes.cdx"}, "NM");
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(ds.SeekKey("Anna", true, false));
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_TRUE(ds.SeekKey("Bor", false, false) == false);
    ds.First();
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("Boris");
    ds.Post();
    EXPECT_EQ(VisibleRecNos(ds), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(ds.SeekKey("Bor", false, false));
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Close();
    EXPECT_EQ(CheckTags(Path("nulltypes.dbf"), Path("nulltypes.cdx")), std::vector<std::string>{});
}

}  // namespace
