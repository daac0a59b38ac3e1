// The receiving steps within whole sessions: price lists kept or unpacked
// again, descriptions received or removed, pictures, a damaged archive.
#include <gtest/gtest.h>

#include "ArchiveWriter.h"
#include "ExchangeTestSupport.h"
#include "SessionTestSupport.h"
#include "engine/data/DbfDataSet.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

const std::string PriceTable = ReadFile(fs::path(MIRVAK_TEST_DATA) / "dbf" / "price_small.dbf");

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void ServerZip(TSessionFixture& f, const std::string& relative,
               const std::vector<TArchiveItem>& items) {
    const fs::path path = f.ServerHome() / relative;
    fs::create_directories(path.parent_path());
    WriteZip(path, items);
}

}  // namespace

TEST(ExchangeReceiving, PriceListKeptWhenUnchangedAndUnpackedAgainWhenItsTableIsGone) {
    TSessionFixture f("s13");
    ServerZip(f, "prices/price.zip", {{"price.dbf", PriceTable}});
    const fs::path table = f.Folder() / "price.dbf";

    // First: transferred and unpacked over the installation's table.
    TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Ok);
    EXPECT_EQ(outcome.resultLines, std::vector<std::string>{"Получен прайс-лист price"});
    EXPECT_EQ(ReadFile(table), PriceTable);
    EXPECT_TRUE(f.flags.priceListReceived);
    EXPECT_TRUE(fs::exists(f.Folder() / "in" / "price.zip"));

    // Unchanged on the server, table present: kept as it is.
    WriteFile(table, "the local table");
    outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.resultLines,
              std::vector<std::string>{"Новый прайс-лист Прайс-лист не найден. Работайте с имеющимся"});
    EXPECT_EQ(ReadFile(table), "the local table");

    // Unchanged, table missing: the kept archive is unpacked again.
    fs::remove(table);
    outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Ok);
    EXPECT_EQ(ReadFile(table), PriceTable);
}

TEST(ExchangeReceiving, PriceListMissingEverywhereIsNoFailure) {
    TSessionFixture f("s14");
    fs::remove(f.Folder() / "price.dbf");
    // A comma at the end adds a list item without a name.
    f.DM().hdsClients.Edit();
    f.DM().hdsClients.FieldByName("PRICENAMES").SetAsString("price=Прайс-лист,");
    f.DM().hdsClients.Post();
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Ok);
    EXPECT_EQ(outcome.resultLines,
              (std::vector<std::string>{"Новый прайс-лист Прайс-лист не найден. Работайте с имеющимся",
                                        "Не задано наименование прайс-листа"}));
    EXPECT_FALSE(f.flags.priceListReceived);
}

TEST(ExchangeReceiving, DescriptionsReceivedOrRemoved) {
    TSessionFixture f("s15", DemoInstallation(50));
    const std::string info = ReadFile(f.Folder() / "INFO.DBF");
    const std::string memo = ReadFile(f.Folder() / "INFO.FPT");
    ASSERT_FALSE(info.empty());

    // Received: unpacked, its tag made anew (the archive brings no index).
    ServerZip(f, "prices/info.zip", {{"INFO.DBF", info}, {"INFO.FPT", memo}});
    fs::remove(f.Folder() / "INFO.CDX");
    TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice | ExchangeAction::GetInfo);
    EXPECT_EQ(outcome.result, TModalResult::Ok);
    EXPECT_TRUE(Contains(outcome.resultLines, "Загружены описания"));
    EXPECT_TRUE(f.flags.descriptionsReceived);
    ASSERT_TRUE(fs::exists(f.Folder() / "Info.cdx") || fs::exists(f.Folder() / "INFO.CDX"));
    {
        TDbfDataSet table;
        table.SetDatabaseName(f.Folder().string());
        table.SetTableName("INFO.DBF");
        table.SetIndexFiles({"INFO.CDX"});
        table.SetIndexName("id");
        table.Open();
        EXPECT_GT(table.RecordCount(), 0);
    }
    // FILTERS is open again with its tag and the filter list reloaded.
    EXPECT_TRUE(f.DM().hdsFilters.Active());

    // The supplier stops giving descriptions: the local ones go.
    f.RemoveServerFile("prices/info.zip");
    outcome = f.Run(ExchangeAction::GetInfo);
    EXPECT_EQ(outcome.result, TModalResult::Ok);
    for (const char* name : {"INFO.DBF", "INFO.FPT", "INFO.CDX", "info.dbf", "Info.cdx"})
        EXPECT_FALSE(fs::exists(f.Folder() / name)) << name;
}

TEST(ExchangeReceiving, PicturesGoIntoTheImagesFolderOtherFilesStayInIn) {
    TSessionFixture f("s16");
    ServerZip(f, "images/pictures.zip", {{"1.png", "png one"}, {"sub/2.png", "png two"}});
    f.ServerBytes("images/notes.txt", "not an archive");
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice | ExchangeAction::GetInfo);
    EXPECT_EQ(outcome.result, TModalResult::Ok);
    EXPECT_TRUE(Contains(outcome.resultLines, "Получен файл изображений pictures.zip"));
    EXPECT_TRUE(Contains(outcome.resultLines, "Получен файл изображений notes.txt"));
    EXPECT_EQ(ReadFile(f.Folder() / "images" / "1.png"), "png one");
    EXPECT_EQ(ReadFile(f.Folder() / "images" / "sub" / "2.png"), "png two");
    EXPECT_TRUE(fs::exists(f.Folder() / "in" / "notes.txt"));
    EXPECT_FALSE(fs::exists(f.Folder() / "images" / "notes.txt"));
    EXPECT_TRUE(f.window.resultOffersInFolder);
}

TEST(ExchangeReceiving, DamagedArchiveFailsTheAttemptAndTheTablesReopen) {
    TSessionFixture f("s17");
    f.ServerBytes("prices/price.zip", "PK\x03\x04 this is no archive");
    WriteFile(f.Folder() / "price.dbf", "the local table");
    f.SetParams({"CONN_COUNT=2"});
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Abort);
    EXPECT_EQ(outcome.attempts, 2);
    EXPECT_EQ(outcome.error, "Неверный формат архива");
    EXPECT_TRUE(f.DM().hdsFilters.Active());
    // The damaged copy is not kept: the second attempt fetches it again (and
    // fails on it again); the local table stays untouched.
    EXPECT_FALSE(fs::exists(f.Folder() / "in" / "price.zip"));
    EXPECT_EQ(ReadFile(f.Folder() / "price.dbf"), "the local table");
    // What the failed attempts gathered is still logged and shown.
    EXPECT_TRUE(f.window.resultShown);
    EXPECT_NE(f.Log().find("Результат обмена данными:\r\n   Получен прайс-лист price\r\n"),
              std::string::npos);
}

// A copy spoilt on the way (here: a resumed transfer that joined the head of
// an older archive to the tail of the new one, as a file replaced on the
// server within the time tolerance gives) fails to unpack; the next attempt
// fetches the archive whole instead of taking the spoilt copy for unchanged.
TEST(ExchangeReceiving, ArchiveThatFailsToUnpackIsFetchedAgainByTheNextAttempt) {
    TSessionFixture f("s21");
    std::string fresh = PriceTable;
    fresh[fresh.size() / 2] ^= 0x55;  // a changed price list
    ServerZip(f, "prices/price.zip", {{"price.dbf", fresh}});
    const fs::path server = f.ServerHome() / "prices" / "price.zip";
    const std::string sound = ReadFile(server);
    // The local copy: the head of an older archive, stamped with the server's
    // time, so that the transfer resumes after it.
    const fs::path scratch = f.Folder() / "tmp" / "older.zip";
    WriteZip(scratch, {{"price.dbf", PriceTable}});
    const std::string older = ReadFile(scratch);
    fs::remove(scratch);
    const fs::path local = f.Folder() / "in" / "price.zip";
    WriteFile(local, older.substr(0, std::min(older.size(), sound.size()) / 4));
    fs::last_write_time(local, fs::last_write_time(server));
    f.SetParams({"CONN_COUNT=2", "HTTP_REST=True"});

    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Ok) << outcome.error;
    EXPECT_EQ(outcome.attempts, 2);
    EXPECT_EQ(ReadFile(local), sound);
    EXPECT_EQ(ReadFile(f.Folder() / "price.dbf"), fresh);
}
