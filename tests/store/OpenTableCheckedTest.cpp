// Opening the local tables at start with repair: tags rebuilt from their
// descriptions without a word, tables that do not open restored from "old" after the
// notice, and the start failing with the open error when nothing helps,
// touching nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/FileHelpers.h"
#include "engine/base/Exception.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/text/FileNameCase.h"
#include "store/InstallTable.h"
#include "store/TagDescription.h"
#include "tests/store/StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Every restore notice has to end with these lines. The test compares the tail of the notice to
// them exactly, after checking the notice is longer.
const std::string kNoticeTail =
    "\nБудут восстановлены старые данные (перед последним сеансом связи)\n"
    "Пожалуйста, сообщите поставщику";

// These are the four ways Damage can break a table file. Missing, Garbage and WrongKey are also
// used where no copy exists.
enum class TDamage { Missing, Truncated, Garbage, WrongKey };

const char* DamageName(TDamage damage) {
    switch (damage) {
        case TDamage::Missing:
            return "missing";
        case TDamage::Truncated:
            return "truncated";
        case TDamage::Garbage:
            return "garbage";
        case TDamage::WrongKey:
            return "wrong key";
    }
    return "";
}

// keyed tells whether the table is enciphered with kFixedTableKey. WrongKey needs that key to open
// the file before it sets another password.
void Damage(const fs::path& table, TDamage damage, bool keyed) {
    switch (damage) {
        case TDamage::Missing:
            fs::remove(table);
            break;
        case TDamage::Truncated:
            // Cuts the file to 20 bytes, which is shorter than the 32-byte fixed DBF header.
            fs::resize_file(table, 20);
            break;
        case TDamage::Garbage: {
            // The generator starts from a fixed seed, so the 3000 garbage bytes are the same on
            // every run and a failing case can be repeated.
            std::string bytes(3000, '\0');
            uint32_t x = 12345;
            for (char& c : bytes) c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
            WriteFileBytes(table, bytes);
            break;
        }
        case TDamage::WrongKey: {
            TDbfRecordFile file;
            // Opens the table for writing with its present key, then sets another password. The
            // result is still a table, but the key the program uses no longer opens it.
            file.Open(table.string(), false, true, keyed ? kFixedTableKey : std::string_view{});
            file.SetPassword("some other key");
            file.Close();
            break;
        }
    }
}

// A field whose values tell the backup's state from the later one.
struct TTableCase {
    const char* table;
    bool keyed;
};
// These are the four tables that come back from "old" when damaged. Only PARAMS and CLIENTS are
// enciphered with the fixed key.
const TTableCase kRestoredTables[] = {
    {"PARAMS.DBF", true}, {"CLIENTS.DBF", true}, {"ARCHIV_H.DBF", false}, {"ARCHIV.DBF", false}};

// Puts a mark into the table: a first record for ARCHIV_H and ARCHIV, the
// FIRM_NAME of PARAMS, one more client.
void Mark(const fs::path& folder, const std::string& table, const std::string& mark) {
    TTableProbe probe(folder, table);
    if (table == "PARAMS.DBF") {
        probe->Edit();
        probe->FieldByName("FIRM_NAME").SetAsString(mark);
    } else {
        probe->Append();
        // For CLIENTS the mark becomes the NAME and its length becomes the ID. For the two archive
        // tables ARCHIV_ID takes the length as text, so "backup" marks with "6" and "later" with
        // "5".
        probe->FieldByName(table == "CLIENTS.DBF" ? "NAME" : "ARCHIV_ID")
            .SetAsString(table == "CLIENTS.DBF" ? mark : std::to_string(mark.size()));
        if (table == "CLIENTS.DBF")
            probe->FieldByName("ID").SetAsInteger(static_cast<int>(mark.size()));
    }
    probe->Post();
}

// Reads the marks back through the datasets that TDM opened, sorted so that the index order of
// each table does not matter.
std::vector<std::string> Marks(TDM& dm, const std::string& table) {
    TDbfDataSet& ds = table == "PARAMS.DBF"    ? dm.hdsParams
                      : table == "CLIENTS.DBF" ? dm.hdsClients
                      : table == "ARCHIV.DBF"  ? dm.hdsArchiv
                                               : dm.hdsArchivH;
    const std::string field = table == "PARAMS.DBF"    ? "FIRM_NAME"
                              : table == "CLIENTS.DBF" ? "NAME"
                                                       : "ARCHIV_ID";
    if (table == "ARCHIV.DBF") {
        ds.SetMasterSource(nullptr);  // every line, not those of one header
        ds.First();
    }
    std::vector<std::string> values;
    for (ds.First(); !ds.Eof(); ds.Next()) values.push_back(ds.FieldByName(field).AsString());
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace

// With CLIENTS.CDX deleted, the start rebuilds it without any message box. Afterwards the default
// order lists the clients by name and the ID tag lists IDs 1, 2 and 3.
TEST(OpenTableChecked, DeletedClientIndexIsRebuiltSilentlyWithBothTags) {
    TStoreFixture f(DemoInstallation(50));
    fs::remove(f / "CLIENTS.CDX");
    TDM& dm = f.Create();
    ASSERT_FALSE(dm.StartFailed());
    EXPECT_TRUE(f.Port().Boxes().empty());
    EXPECT_TRUE(fs::exists(ResolveFileName(f / "CLIENTS.CDX")));
    std::vector<std::string> names;
    for (dm.hdsClients.First(); !dm.hdsClients.Eof(); dm.hdsClients.Next())
        names.push_back(dm.hdsClients.FieldByName("NAME").AsString());
    EXPECT_EQ(names,
              (std::vector<std::string>{"ИП Васильев А. П.", "ООО «Ромашка»", "Основной клиент"}));
    dm.hdsClients.SetIndexName("ID");
    std::vector<int> ids;
    for (dm.hdsClients.First(); !dm.hdsClients.Eof(); dm.hdsClients.Next())
        ids.push_back(dm.hdsClients.FieldByName("ID").AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
}

// Each index file is filled with 1536 bytes of 0x7F. All five must be rebuilt without a message,
// and the record counts and the TYPE tag must be as before.
TEST(OpenTableChecked, DamagedIndexFilesAreMadeAnewWithoutAsking) {
    TStoreFixture f(DemoInstallation(50));
    for (const char* index :
         {"CLIENTS.CDX", "ARCHIV_H.CDX", "ARCHIV.CDX", "FILTERS.CDX", "TYPES.CDX"})
        WriteFileBytes(f / index, std::string(1536, '\x7F'));
    TDM& dm = f.Create();
    ASSERT_FALSE(dm.StartFailed());
    EXPECT_TRUE(f.Port().Boxes().empty());
    EXPECT_EQ(dm.hdsClients.RecordCount(), 3);
    EXPECT_EQ(dm.hdsFilters.RecordCount(), 2);
    EXPECT_EQ(dm.hdsTypes.RecordCount(), 4);
    EXPECT_EQ(dm.hdsTypes.IndexName(), "TYPE");
}

// For each table and each kind of damage, the test writes the mark "backup", copies the tables to
// old with BackupTables, writes "later", then damages the live file. The next start must show one
// notice naming the table and must restore the backup, so "later" is lost.
TEST(OpenTableChecked, ADamagedTableComesBackFromOldAfterTheNotice) {
    for (const TTableCase& table : kRestoredTables) {
        for (TDamage damage :
             {TDamage::Missing, TDamage::Truncated, TDamage::Garbage, TDamage::WrongKey}) {
            SCOPED_TRACE(std::string(table.table) + ", " + DamageName(damage));
            TStoreFixture f;
            Mark(f.Folder(), table.table, "backup");
            f.Create().BackupTables();
            f.Destroy();
            Mark(f.Folder(), table.table, "later");
            Damage(ResolveFileName(f / table.table), damage, table.keyed);
            // Clearing the port drops the boxes from the first start, so the count below sees only
            // the restore notice.
            f.Port().Clear();

            TDM& dm = f.Create();
            ASSERT_FALSE(dm.StartFailed()) << f.Port().Texts().back();
            ASSERT_EQ(f.Port().Boxes().size(), 1u);
            const std::string notice = f.Port().Boxes()[0].text;
            EXPECT_EQ(notice.rfind(std::string("Ошибка при открытии ") + table.table + "\n", 0), 0u)
                << notice;
            EXPECT_TRUE(notice.size() > kNoticeTail.size() &&
                        notice.compare(notice.size() - kNoticeTail.size(), kNoticeTail.size(),
                                       kNoticeTail) == 0)
                << notice;
            EXPECT_EQ(f.Port().Boxes()[0].caption, "Ошибка");
            const std::vector<std::string> marks = Marks(dm, table.table);
            // CLIENTS keeps its default client next to the backup mark. PARAMS has one record
            // whose FIRM_NAME was overwritten. The archives hold only the marked record.
            if (std::string(table.table) == "CLIENTS.DBF")
                EXPECT_EQ(marks, (std::vector<std::string>{"backup", "Основной клиент"}));
            else if (std::string(table.table) == "PARAMS.DBF")
                EXPECT_EQ(marks, (std::vector<std::string>{"backup"}));
            else
                EXPECT_EQ(marks, (std::vector<std::string>{"6"}));  // "backup" has six letters
        }
    }
}

// With nothing in old, the start must fail with two boxes, the open error and then a box captioned
// with the program's title. Apart from .writers entries, the folder must be byte for byte as it
// was.
TEST(OpenTableChecked, WithoutACopyInOldTheStartFailsAndTouchesNothingElse) {
    for (const TTableCase& table : kRestoredTables) {
        for (TDamage damage : {TDamage::Missing, TDamage::Garbage, TDamage::WrongKey}) {
            SCOPED_TRACE(std::string(table.table) + ", " + DamageName(damage));
            TStoreFixture f;
            // An unreadable file in orders has to survive, which shows that a failed start does
            // not check or clean that folder.
            WriteFileBytes(f / "orders" / "0001-0001.dbf", "not an order");
            Damage(ResolveFileName(f / table.table), damage, table.keyed);
            const auto before = FolderBytes(f.Folder());

            TDM& dm = f.Create();
            EXPECT_TRUE(dm.StartFailed());
            ASSERT_EQ(f.Port().Boxes().size(), 2u);
            EXPECT_EQ(f.Port().Boxes()[0].text.rfind("Ошибка при открытии ", 0), 0u);
            EXPECT_EQ(f.Port().Boxes()[1].caption, "Программа электронного заказа");
            EXPECT_EQ(f.Port().Boxes()[1].flags & 0x70, 0x10u);
            f.Destroy();
            // Nothing written: no table, no remembered client, the orders folder as it was.
            auto after = FolderBytes(f.Folder());
            // Entries whose path contains ".writers" are removed from both snapshots, so only the
            // remaining files have to match.
            for (auto it = after.begin(); it != after.end();)
                it = it->first.find(".writers") != std::string::npos ? after.erase(it)
                                                                     : std::next(it);
            auto expected = before;
            for (auto it = expected.begin(); it != expected.end();)
                it = it->first.find(".writers") != std::string::npos ? expected.erase(it)
                                                                     : std::next(it);
            EXPECT_EQ(after, expected);
            EXPECT_TRUE(fs::exists(f / "orders" / "0001-0001.dbf"));
        }
    }
}

// With PARAMS.DBF removed and no copy, both boxes carry the engine's "Cannot find file" text. The
// client table is never opened and PARAMS.DBF is not made again.
TEST(OpenTableChecked, MissingParamsWithoutCopyShowsTheNoticeAndThenTheOpenError) {
    TStoreFixture f;
    fs::remove(f / "PARAMS.DBF");
    TDM& dm = f.Create();
    EXPECT_TRUE(dm.StartFailed());
    ASSERT_EQ(f.Port().Boxes().size(), 2u);
    EXPECT_NE(f.Port().Boxes()[0].text.find("Cannot find file"), std::string::npos);
    EXPECT_NE(f.Port().Boxes()[1].text.find("Cannot find file"), std::string::npos);
    EXPECT_FALSE(dm.hdsClients.Active());
    f.Destroy();
    EXPECT_FALSE(fs::exists(f / "PARAMS.DBF"));
}

// A damaged supplier table never stops the start: the program starts without
// it and says which one and why, so that the next exchange can bring a sound
// copy; once it is there, the next start opens it.
TEST(OpenTableChecked, DamagedSupplierTablesDoNotStopTheStart) {
    struct TCase {
        const char* name;
        const char* table;
        std::function<void(const fs::path&)> damage;
        const char* says;
    };
    // Each case breaks one supplier table. The says field is text that the single box must
    // contain: either the table's name or the field problem that was found.
    const TCase cases[] = {
        {"missing", "FILTERS.DBF", [](const fs::path& p) { fs::remove(p); }, "FILTERS.DBF"},
        {"garbage", "FILTERS.DBF", [](const fs::path& p) { Damage(p, TDamage::Garbage, false); },
         "FILTERS.DBF"},
        {"garbage", "TYPES.DBF", [](const fs::path& p) { Damage(p, TDamage::Garbage, false); },
         "TYPES.DBF"},
        {"missing field", "FILTERS.DBF",
         [](const fs::path& p) { CreateInstallTable(p, {"ID;N;4;0", "NAME;C;50;0"}, ""); },
         "нет поля EXPRESSION"},
        {"other kind", "TYPES.DBF",
         [](const fs::path& p) {
             // This writes a TYPES table whose FONT_COLOR is a character field, so the table opens
             // but fails the check that the field is numeric.
             CreateInstallTable(p, {"TYPE;N;4;0", "FONT_COLOR;C;9;0", "BACK_COLOR;N;9;0"}, "");
         },
         "поле FONT_COLOR должно быть числовым"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.name);
        TStoreFixture f;
        // The sound bytes are kept and written back later, as an exchange would bring a good copy.
        const std::string sound = ReadFileBytes(f / c.table);
        c.damage(f / c.table);
        TDM& dm = f.Create();
        EXPECT_FALSE(dm.StartFailed());
        EXPECT_TRUE(dm.hdsParams.Active() && dm.hdsClients.Active());
        EXPECT_FALSE((std::string(c.table) == "FILTERS.DBF" ? dm.hdsFilters : dm.hdsTypes).Active());
        ASSERT_EQ(f.Port().Boxes().size(), 1u);
        EXPECT_NE(f.Port().Boxes()[0].text.find(c.says), std::string::npos)
            << f.Port().Boxes()[0].text;
        f.Destroy();

        // The next exchange brings a sound copy: the next start opens it.
        WriteFileBytes(f / c.table, sound);
        const size_t boxes = f.Port().Boxes().size();
        TDM& next = f.Create();
        EXPECT_FALSE(next.StartFailed());
        EXPECT_TRUE((std::string(c.table) == "FILTERS.DBF" ? next.hdsFilters : next.hdsTypes).Active());
        // The box count stays the same, so the second start shows no new message.
        EXPECT_EQ(f.Port().Boxes().size(), boxes);
    }
    {
        // With both TYPES.DBF and TYPES.CDX removed there is no message at all, unlike FILTERS.DBF
        // removed alone above. hdsTypes just stays closed.
        TStoreFixture f;
        fs::remove(f / "TYPES.DBF");
        fs::remove(f / "TYPES.CDX");
        TDM& dm = f.Create();
        EXPECT_FALSE(dm.StartFailed());
        EXPECT_FALSE(dm.hdsTypes.Active());
        EXPECT_TRUE(f.Port().Boxes().empty());
    }
}

// A description is split on semicolons into file, tag, expression, a fourth field left empty here,
// and the unique and descending flags. As the cases show, spaces are trimmed and a word starting
// with u or d in either case sets its flag. Too few fields or an empty tag throws.
TEST(OpenTableChecked, TagDescriptionFlags) {
    struct TCase {
        const char* text;
        bool unique, descending;
    } cases[] = {
        {"t.cdx;ID;id;;Unique;Desc", true, true},
        {"t.cdx;ID;id;;u;d", true, true},
        {"t.cdx;ID;id;;uniq;descending", true, true},
        {"t.cdx;ID;id;;;", false, false},
        {"t.cdx;ID;id;;duplicates;asc", false, false},
        {" t.cdx ; ID ; id ; ; U ; a ", true, false},
        {"t.cdx;ID;id;;x;D", false, true},
    };
    for (const TCase& c : cases) {
        const TTagDescription description = ParseTagDescription(c.text);
        EXPECT_EQ(description.unique, c.unique) << c.text;
        EXPECT_EQ(description.descending, c.descending) << c.text;
        EXPECT_EQ(description.file, "t.cdx");
        EXPECT_EQ(description.tag, "ID");
    }
    EXPECT_THROW(ParseTagDescription("t.cdx;ID"), Exception);
    EXPECT_THROW(ParseTagDescription("t.cdx;;id;;;"), Exception);

    // Built by the repair: a unique descending tag shows each ID once, largest first.
    TStoreFixture f;
    // With client 1 already present, these IDs give six records with repeated IDs, which the
    // unique tag has to collapse.
    AddClients(f.Folder(), {5, 3, 5, 9, 3});
    TDM& dm = f.Create();
    dm.hdsClients.Close();  // the repair needs the table for itself
    dm.hdsTable.SetDatabaseName(f.Folder().string());
    dm.hdsTable.SetTableName("CLIENTS.DBF");
    dm.hdsTable.SetEncryptionKey(std::string(kFixedTableKey));
    // UNIQ.CDX does not exist yet, so OpenTableChecked builds both tags from the descriptions. The
    // upper-case names used here find the tags described in lower case.
    dm.hdsTable.SetIndexFiles({"UNIQ.CDX"});
    dm.hdsTable.SetIndexName("UID");
    dm.OpenTableChecked(dm.hdsTable, {"uniq.cdx;uid;id;;Unique;descending", "uniq.cdx;all;id;;;"},
                        {});
    std::vector<int> ids;
    for (dm.hdsTable.First(); !dm.hdsTable.Eof(); dm.hdsTable.Next())
        ids.push_back(dm.hdsTable.FieldByName("ID").AsInteger());
    // The unique descending tag shows 9, 5, 3, 1 from six records, while the plain ALL tag lists
    // all six in ascending order.
    EXPECT_EQ(ids, (std::vector<int>{9, 5, 3, 1}));
    dm.hdsTable.SetIndexName("ALL");
    ids.clear();
    for (dm.hdsTable.First(); !dm.hdsTable.Eof(); dm.hdsTable.Next())
        ids.push_back(dm.hdsTable.FieldByName("ID").AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 3, 5, 5, 9}));
    EXPECT_TRUE(f.Port().Boxes().empty());
    dm.hdsTable.Close();
    // Reopens the client table that was closed so the repair could have it.
    dm.hdsClients.Open();
}
