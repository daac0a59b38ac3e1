// What a received archive may bring: each kind only into its own place, and
// the supplier's tables only when they hold what the program reads. A refused
// archive changes nothing; the next start and the next exchange still work.
#include <gtest/gtest.h>

#include <map>

#include "ArchiveWriter.h"
#include "ExchangeTestSupport.h"
#include "SessionTestSupport.h"
#include "common/PlainFileName.h"
#include "exchange/ArchiveDestinations.h"
#include "exchange/Receiving.h"
#include "exchange/SessionServices.h"
#include "store/InstallTable.h"
#include "store/SupplierTableCheck.h"
#include "store/TableSchemas.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

// Every file of the data folder but the log and the received copies in "in".
std::map<std::string, std::string> DataFolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).generic_string();
        if (!entry.is_regular_file() || relative == "Exchange.log" || relative.starts_with("in/"))
            continue;
        files[relative] = ReadFile(entry.path());
    }
    return files;
}

// The files that differ between two snapshots, by name.
std::string Changed(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
    std::string changed;
    for (const auto& [name, bytes] : after) {
        const auto it = before.find(name);
        if (it == before.end() || it->second != bytes) changed += name + " ";
    }
    for (const auto& [name, bytes] : before)
        if (!after.count(name)) changed += "-" + name + " ";
    return changed;
}

bool HasLineWith(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// A price table from a field list, with `key` ("" plain), and one row.
std::string PriceTableWith(const std::vector<std::string>& fields, const std::string& key = "") {
    const fs::path file = ScratchFolder() / "made.dbf";
    CreateInstallTable(file, fields, key);
    {
        TDbfDataSet table;
        table.SetDatabaseName(file.parent_path().string());
        table.SetTableName("made.dbf");
        table.SetEncryptionKey(key);
        table.Open();
        table.Append();
        table.FieldByName("ID").SetAsString("00001");
        table.Post();
    }
    return ReadFile(file);
}

std::vector<std::string> PriceFieldsWithout(const std::string& name) {
    std::vector<std::string> fields;
    for (const std::string& field : TableSchemas::Price())
        if (!field.starts_with(name + ";")) fields.push_back(field);
    return fields;
}

std::vector<std::string> PriceFieldsWith(const std::string& name, const std::string& as) {
    std::vector<std::string> fields = TableSchemas::Price();
    for (std::string& field : fields)
        if (field.starts_with(name + ";")) field = as;
    return fields;
}

}  // namespace

TEST(ArchiveDestinations, EachKindItsOwnPlace) {
    const std::vector<std::string> stems = PriceTableStems({"price", "Второй.zip"}, "price.zip");
    struct TCase {
        TUnpackKind kind;
        std::string entry;
        bool folder;
        bool allowed;
    };
    const TCase cases[] = {
        {TUnpackKind::PriceList, "PRICE.DBF", false, true},
        {TUnpackKind::PriceList, "price.cdx", false, true},
        {TUnpackKind::PriceList, "второй.fpt", false, true},
        {TUnpackKind::PriceList, "Filters.CDX", false, true},
        {TUnpackKind::PriceList, "types.dbf", false, true},
        {TUnpackKind::PriceList, "Message.htm", false, true},   // the supplier's message
        {TUnpackKind::PriceList, "message.exe", false, false},
        {TUnpackKind::Descriptions, "INFO.FPT", false, true},
        {TUnpackKind::Descriptions, "info.txt", false, false},
        {TUnpackKind::PriceList, "other.dbf", false, false},
        {TUnpackKind::PriceList, "images", true, false},
        {TUnpackKind::PriceList, "images/1.png", false, false},
        {TUnpackKind::PriceList, "price\x1b]0;x\x07.dbf", false, false},
        {TUnpackKind::Images, "sub", true, true},
        {TUnpackKind::Images, "sub/1.png", false, true},
        {TUnpackKind::Images, "PARAMS.DBF", false, true},  // lands in images, harmless
        {TUnpackKind::Images, "sub/\x1b[31mred.png", false, false},
    };
    for (const TCase& c : cases) {
        const auto fault = ArchiveDestinationFault(c.kind, "a.zip", stems, {{c.entry, c.folder}});
        EXPECT_EQ(!fault.has_value(), c.allowed) << c.entry;
        if (fault) {
            EXPECT_EQ(fault->find('\x1b'), std::string::npos) << *fault;
        }
    }
    // A price list named like a customer's table gives it no way in.
    const std::vector<std::string> hostile = PriceTableStems({"PARAMS", "archiv_h"}, "clients.zip");
    for (const char* entry : {"PARAMS.DBF", "ARCHIV_H.FPT", "CLIENTS.CDX"})
        EXPECT_TRUE(ArchiveDestinationFault(TUnpackKind::PriceList, "clients.zip", hostile,
                                            {{entry, false}}))
            << entry;
}

// The receiving step's services: result lines kept, no window.
struct TQuietServices : TSessionServices, TProgressPort {
    void ShowStatus(const std::string&) override {}
    void SetProgress(int) override {}
    void CheckCancel() override {}
    void AddResultLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// Each archive holds a sound price table beside one entry that may not land
// where it would: the whole archive is refused, with the entry named, and the
// data folder is byte for byte what it was.
TEST(ArchiveRefusal, ForbiddenEntriesChangeNothing) {
    TStoreFixture store;
    TDM& dm = store.Create();
    const std::string priceTable = LargePriceTable(30);
    const char* entries[] = {
        "orders/0001-0001.dbf", "orders/0001-0001.sent", "0001-0001.sent", "PARAMS.DBF",
        "params.cdx",           "Clients.dbf",           "archiv_h.dbf",   "ARCHIV_H.FPT",
        "archiv.cdx",           "old/PARAMS.DBF",        "openssl/server.crt", "tmp/x.dbf",
        "images/1.png",         "Exchange.log",          "price.txt",      "price\x1b[2J.dbf",
        "Orders/0001-0002.DBF",
    };
    for (const char* entry : entries) {
        const auto before = DataFolderBytes(store.Folder());
        WriteZip(store.Folder() / "in" / "price.zip",
                 {{"price.dbf", priceTable}, {entry, "planted"}});
        TQuietServices services;
        TExchangeLists lists;
        TProgramRunFlags flags;
        lists.unpackList.push_back({"price.zip", TUnpackKind::PriceList});
        TReceiveContext context{dm, services, lists, flags};
        UnpackReceivedFiles(context, services, [] { return false; });

        const std::string first(entry, std::string_view(entry).find('/') == std::string::npos
                                           ? std::string_view(entry).size()
                                           : std::string_view(entry).find('/'));
        ASSERT_EQ(services.lines.size(), 1u) << entry;
        EXPECT_TRUE(services.lines[0].starts_with("Архив price.zip отклонен")) << services.lines[0];
        EXPECT_NE(services.lines[0].find("«" + EscapedName(first)), std::string::npos)
            << services.lines[0];
        EXPECT_EQ(Changed(before, DataFolderBytes(store.Folder())), "") << entry;
        // Nothing kept that could pass for the unchanged archive next time.
        EXPECT_FALSE(fs::exists(store.Folder() / "in" / "price.zip")) << entry;
    }
}

// Price tables that cannot serve are refused with the table and the field
// named; the old table stays, and the program still starts on the folder.
TEST(ArchiveRefusal, UnsoundSupplierTablesKeepTheOldOnes) {
    TSessionFixture f("s38");
    const std::string sound = LargePriceTable(30);
    const std::string truncated = sound.substr(0, sound.size() / 2);
    struct TCase {
        std::string name;
        std::string entry;
        std::string bytes;
        std::string says;
    };
    const TCase cases[] = {
        {"missing field", "price.dbf", PriceTableWith(PriceFieldsWithout("PRICE")), "нет поля PRICE"},
        {"other kind", "price.dbf", PriceTableWith(PriceFieldsWith("ORDER", "ORDER;C;6;0")),
         "поле ORDER должно быть числовым, а не символьным"},
        {"garbage", "price.dbf", "this is no table at all, only words", "price.dbf"},
        {"truncated", "price.dbf", truncated, "Таблица price.dbf обрезана"},
        {"another key", "price.dbf", PriceTableWith(TableSchemas::Price(), "another key"),
         "price.dbf"},
        {"filters without EXPRESSION", "FILTERS.DBF",
         PriceTableWith({"ID;C;4;0", "NAME;C;50;0"}), "FILTERS.DBF"},
    };
    WriteFile(f.Folder() / "price.dbf", sound);
    for (const TCase& c : cases) {
        f.RemoveServerFile("prices/price.zip");
        WriteZip(f.ServerHome() / "prices" / "price.zip", {{c.entry, c.bytes}});
        const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
        EXPECT_EQ(outcome.result, TModalResult::Ok) << c.name << ": " << outcome.error;
        EXPECT_TRUE(HasLineWith(outcome.resultLines, "Архив price.zip отклонен") &&
                    HasLineWith(outcome.resultLines, c.says))
            << c.name << ": " << ::testing::PrintToString(outcome.resultLines);
        EXPECT_TRUE(ReadFile(f.Folder() / "price.dbf") == sound) << c.name;
        EXPECT_EQ(SupplierTableFault(f.Folder() / "FILTERS.DBF", SupplierFields::Filters(), ""),
                  std::nullopt)
            << c.name;
    }
    // The supplier puts it right: the next exchange takes the new table.
    const std::string fresh = LargePriceTable(60);
    f.RemoveServerFile("prices/price.zip");
    WriteZip(f.ServerHome() / "prices" / "price.zip", {{"price.dbf", fresh}});
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.resultLines, std::vector<std::string>{"Получен прайс-лист price"});
    EXPECT_TRUE(ReadFile(f.Folder() / "price.dbf") == fresh);
}
