// mirvak-init's library: a fresh data folder and the demo supplier.
#include <gtest/gtest.h>

#include <set>

#include "engine/base/Exception.h"
#include "engine/table/DbfRecordFile.h"
#include "tests/store/MountNamespace.h"
#include "tests/store/StoreTestSupport.h"

namespace fs = std::filesystem;

// With empty options MakeInstallation builds only the bare installation. The report counts six
// tables, which are the six .DBF files checked below, some with their .CDX or .FPT files, and the
// subfolders are made next to them.
TEST(Installation, AFreshFolderHoldsTheTablesAndSubfolders) {
    TStoreFolder folder;
    const TInstallationReport report = MakeInstallation(folder.Path(), {});
    EXPECT_EQ(report.tables, 6);
    for (const char* sub : {"orders", "old", "in", "out", "tmp", "images", "openssl"})
        EXPECT_TRUE(fs::is_directory(folder / sub)) << sub;
    for (const char* file : {"PARAMS.DBF", "CLIENTS.DBF", "CLIENTS.CDX", "ARCHIV_H.DBF",
                             "ARCHIV_H.CDX", "ARCHIV_H.FPT", "ARCHIV.DBF", "ARCHIV.CDX",
                             "FILTERS.DBF", "FILTERS.CDX", "TYPES.DBF", "TYPES.CDX"})
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
    // PARAMS and CLIENTS open only with the fixed key.
    TDbfRecordFile params;
    // Opening PARAMS.DBF without a key has to throw. The probe on the next line then reads it, so
    // the table on disk is enciphered.
    EXPECT_THROW(params.Open((folder / "PARAMS.DBF").string(), true, false), Exception);
    TTableProbe p(folder.Path(), "PARAMS.DBF");
    // The single PARAMS record holds the default connection, period and numbering settings that a
    // fresh installation starts from.
    EXPECT_EQ(p->RecordCount(), 1);
    EXPECT_EQ(p->FieldByName("CONN_MODE").AsString(), "NONE");
    EXPECT_EQ(p->FieldByName("CONN_COUNT").AsInteger(), 3);
    EXPECT_EQ(p->FieldByName("CONN_PAUSE").AsInteger(), 10);
    EXPECT_TRUE(p->FieldByName("HTTP_REST").AsBoolean());
    EXPECT_EQ(p->FieldByName("OLD_PERIOD").AsInteger(), 30);
    EXPECT_EQ(p->FieldByName("NUMB_MASK").AsString(), "cccc-nnnn");
    EXPECT_EQ(TTableProbe(folder.Path(), "CLIENTS.DBF")->RecordCount(), 1);
}

TEST(Installation, RefusesAFolderWithTablesUnlessForced) {
    TStoreFolder folder;
    MakeInstallation(folder.Path(), {});
    // AddClients puts one more client into CLIENTS.DBF, so it holds two records. That count is
    // checked after the refused call to show the refusal changed nothing.
    AddClients(folder.Path(), {5});
    try {
        MakeInstallation(folder.Path(), {});
        // This line is reached only if the second MakeInstallation returned instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // The message carries the folder path as it was passed in, so the expected text is built
        // from folder.Path().
        EXPECT_EQ(std::string(e.what()), "В папке " + folder.Path().string() + " уже есть таблицы");
    }
    EXPECT_EQ(TTableProbe(folder.Path(), "CLIENTS.DBF")->RecordCount(), 2);
    TInstallationOptions force;
    force.force = true;
    // With force set, the existing tables are written anew and CLIENTS.DBF is back to its single
    // default record.
    MakeInstallation(folder.Path(), force);
    EXPECT_EQ(TTableProbe(folder.Path(), "CLIENTS.DBF")->RecordCount(), 1);
}

TEST(Installation, BadOptionsAreRefusedBeforeAnythingIsWritten) {
    TStoreFolder folder;
    // Both calls aim at subfolders that do not exist yet. The two checks at the end show that the
    // options are checked before any folder or file is made. One call asks for zero price rows and
    // the other gives an ftp address.
    TInstallationOptions options = DemoInstallation(0);
    EXPECT_THROW(MakeInstallation(folder / "a", options), Exception);
    options = DemoInstallation(10);
    options.server = "ftp://x";
    EXPECT_THROW(MakeInstallation(folder / "b", options), Exception);
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_FALSE(fs::exists(folder / "b"));
}

TEST(Installation, ServerAddressesSplitAsParamsKeepsThem) {
    struct TCase {
        const char* url;
        bool ok;
        const char* host;
        int port;
        bool ssl;
    } cases[] = {
        {"http://127.0.0.1:8080/", true, "127.0.0.1", 8080, false},
        {"http://shop.example/exchange/", true, "shop.example/exchange/", 80, false},
        {"https://shop.example", true, "shop.example", 443, true},
        {"https://shop.example:8443/a/b", true, "shop.example/a/b", 8443, true},
        {"shop.example", false, "", 0, false},
        {"http://:80/", false, "", 0, false},
        {"http://host:99999/", false, "", 0, false},
    };
    for (const TCase& c : cases) {
        TServerAddress address;
        EXPECT_EQ(ParseServerAddress(c.url, address), c.ok) << c.url;
        // For a refused URL the address is not checked, so the host, port and ssl of those cases
        // are ignored.
        if (!c.ok) continue;
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.ssl, c.ssl) << c.url;
    }
}

// Two installations made from the same options in separate folders must come out the same. The
// report of the first one also confirms the 300 price rows and at least one image.
TEST(Installation, TheDemoIsTheSameEveryTime) {
    TStoreFolder a, b;
    const TInstallationReport report = MakeInstallation(a.Path(), DemoInstallation(300));
    MakeInstallation(b.Path(), DemoInstallation(300));
    EXPECT_EQ(report.priceRows, 300);
    EXPECT_GT(report.images, 0);
    // Files the engine writes carry a change stamp in their header: those
    // are compared by their records.
    for (const char* file : {"price.dbf", "images/img00001.bmp"})
        EXPECT_TRUE(ReadFileBytes(a / file) == ReadFileBytes(b / file)) << file;
    // Joins the raw bytes of every record and, for a table with memo fields, the INFO memo of each
    // record. Headers are left out, so the change stamp in them does not count. The key is passed
    // to Open and is empty for plain tables.
    auto records = [](const fs::path& folder, const char* table, const char* key) {
        TDbfRecordFile file;
        file.Open((folder / table).string(), true, false, key);
        std::string all;
        for (bool ok = file.First(); ok; ok = file.Next()) {
            all.append(file.Record(), static_cast<size_t>(file.RecordLength()));
            if (file.HasMemoFields()) all += file.ReadMemo(file.FindField("INFO"), file.Record());
        }
        return all;
    };
    EXPECT_TRUE(records(a.Path(), "price3.dbf", "vasiliev") ==
                records(b.Path(), "price3.dbf", "vasiliev"));
    EXPECT_TRUE(records(a.Path(), "INFO.DBF", "") == records(b.Path(), "INFO.DBF", ""));
    // Once deciphered, the third client's list must begin with the first 100 bytes of price.dbf's
    // records, so both lists start with the same rows.
    EXPECT_TRUE(records(a.Path(), "price3.dbf", "vasiliev")
                    .find(records(a.Path(), "price.dbf", "").substr(0, 100)) == 0);
}

// The fixture builds the demo with 400 rows and Create starts TDM on it. The expected counts are
// the demo's three clients, two filters and four types.
TEST(Installation, TheDemoSupplierIsComplete) {
    TStoreFixture f(DemoInstallation(400));
    TDM& dm = f.Create();
    ASSERT_FALSE(dm.StartFailed());
    EXPECT_EQ(dm.hdsClients.RecordCount(), 3);
    EXPECT_EQ(dm.hdsFilters.RecordCount(), 2);
    EXPECT_EQ(dm.hdsTypes.RecordCount(), 4);
    EXPECT_EQ(dm.hdsParams.FieldByName("HTTP_HOST").AsString(), "127.0.0.1");
    EXPECT_EQ(dm.hdsParams.FieldByName("HTTP_PORT").AsInteger(), 8080);
    // The plain price list, and the enciphered one of the third client.
    TDbfDataSet price;
    price.SetDatabaseName(f.Folder().string());
    price.SetTableName("price.dbf");
    price.Open();
    EXPECT_EQ(price.RecordCount(), 400);
    int images = 0, newRows = 0, marked = 0;
    std::set<int> types;
    // A single pass over the price list counts rows with an image (whose file must exist in
    // images), rows marked NEW and rows with a nonzero PRICE_FL. It also collects the TYPE values
    // and requires a positive PRICE on every row.
    for (price.First(); !price.Eof(); price.Next()) {
        const std::string image = price.FieldByName("IMAGE").AsString();
        if (!image.empty()) {
            ++images;
            EXPECT_TRUE(fs::is_regular_file(f / "images" / image)) << image;
        }
        newRows += price.FieldByName("NEW").AsBoolean();
        marked += price.FieldByName("PRICE_FL").AsInteger() != 0;
        types.insert(price.FieldByName("TYPE").AsInteger());
        EXPECT_GT(price.FieldByName("PRICE").AsFloat(), 0);
    }
    EXPECT_GT(images, 0);
    EXPECT_GT(newRows, 0);
    EXPECT_GT(marked, 0);
    // Every TYPE value from 0 to 4 appears at least once, and no other value appears.
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4}));
    TDbfDataSet secured;
    secured.SetDatabaseName(f.Folder().string());
    secured.SetTableName("price3.dbf");
    // Without a key price3.dbf does not open. Once the key is set, all 400 rows are readable.
    EXPECT_THROW(secured.Open(), Exception);
    secured.SetEncryptionKey("vasiliev");
    secured.Open();
    EXPECT_EQ(secured.RecordCount(), 400);
    // Descriptions of the rows, found through their tag.
    TTableProbe info(f.Folder(), "INFO.DBF");
    info->SetIndexName("ID");
    // The ID tag is searched with the eleven-character, zero-padded key of the first row, and the
    // description found there must contain the expected word.
    EXPECT_TRUE(info->SeekKey("00000000001", true, false));
    EXPECT_NE(info->FieldByName("INFO").AsString().find("Производство"), std::string::npos);
    // As after a first exchange, "old" holds the tables.
    EXPECT_TRUE(fs::exists(f / "old" / "CLIENTS.DBF"));
}

// In the child, the folder is bind-mounted over itself read-only, so even root cannot write to it.
// The child returns 0 if MakeInstallation throws the not-writable message, 2 after printing any
// other message, and 1 if nothing is thrown.
TEST(Installation, AReadOnlyFolderIsRefusedWithAClearMessage) {
    TStoreFolder folder;
    fs::create_directories(folder / "ro");
    EXPECT_CHILD_PASSES([&] { return mount_namespace::Bind(folder / "ro", folder / "ro", true); },
                        [&] {
                            try {
                                MakeInstallation(folder / "ro", {});
                            } catch (const Exception& e) {
                                const std::string text = e.what();
                                if (text.find("недоступна для записи") == std::string::npos) {
                                    std::cerr << text << '\n';
                                    return 2;
                                }
                                return 0;
                            }
                            return 1;
                        });
    // The read-only mount lived only in the child's namespace. Here the folder must still be
    // empty, so the refused installation left nothing behind.
    EXPECT_TRUE(fs::is_empty(folder / "ro"));
}
