// What the supplier's control files may set, and what they may not: values
// out of range and order-number masks that are not plain file names are
// refused one by one (the value stored before stays), a changed key carries
// the unsent orders with it, and an order that does not open is kept.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <set>

#include "common/MessageBox.h"
#include "common/PlainFileName.h"
#include "engine/text/CodePages.h"
#include "store/OrderFiles.h"
#include "store/SupplierValues.h"
#include "tests/store/MountNamespace.h"
#include "tests/store/OrderTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string ControlFile(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += Utf8ToCp1251(line) + "\r\n";
    return bytes;
}

// Every path below the folder.
std::set<std::string> Tree(const fs::path& folder) {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.path().string().ends_with(".writers"))
            paths.insert(entry.path().lexically_relative(folder).string());
    return paths;
}

// The quantities of an order table opened by itself with the key.
std::map<int, int> Quantities(const fs::path& table, const std::string& key) {
    TDbfDataSet t;
    t.SetDatabaseName(table.parent_path().string());
    t.SetTableName(table.filename().string());
    t.SetEncryptionKey(key);
    t.Open();
    std::map<int, int> result;
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("ORDER").AsInteger() != 0)
            result[t.RecNo()] = t.FieldByName("ORDER").AsInteger();
    return result;
}

}  // namespace

TEST(SupplierValues, RangesOfCountsPausesPortsSumsAndDates) {
    struct TCase {
        const char* field;
        const char* value;
        bool refused;
    };
    const TCase cases[] = {
        {"CONN_COUNT", "3", false},    {"CONN_COUNT", "0", true},     {"CONN_COUNT", "-3", true},
        {"CONN_COUNT", "100", true},   {"conn_count", " 2 ", false},  {"CONN_COUNT", "x", true},
        {"CONN_COUNT", "1.5", true},   {"CONN_PAUSE", "0", false},    {"CONN_PAUSE", "-10", true},
        {"CONN_PAUSE", "3601", true},  {"HTTP_PORT", "0", false},     {"HTTP_PORT", "443", false},
        {"HTTP_PORT", "-1", true},     {"HTTP_PORT", "70000", true},  {"MIN_SUM", "-1", true},
        {"MIN_SUM", "1500", false},    {"OLD_PERIOD", "abc", true},   {"DELAY", "-5", true},
        {"FORCOUNT", "-5", false},     {"RET_FORCT", "7.5", false},   {"MESS_DATE", "", false},
        {"MESS_DATE", "01.02.2026", false}, {"MESS_DATE", "31.02.2026", true},
        {"MESS_DATE", "01.01.1900", true},  {"FIRM_NAME", "-3", false}, {"UNKNOWN", "-3", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value);
        EXPECT_EQ(SupplierValueFault(c.field, c.value).has_value(), c.refused);
    }
}

TEST(SupplierValues, RefusedValuesKeepTheStoredOnesAndAreTold) {
    TStoreFixture f;
    WriteFileBytes(f / "params.inf", ControlFile({"CONN_COUNT=-3", "CONN_PAUSE=-10",
                                                  "HTTP_PORT=70000", "MIN_SUM=250",
                                                  "NUMB_MASK=../../x-nnnn"}));
    TDM& dm = f.Create();
    ASSERT_FALSE(dm.StartFailed());
    TDbfDataSet& p = dm.hdsParams;
    EXPECT_EQ(p.FieldByName("CONN_COUNT").AsInteger(), 3);
    EXPECT_EQ(p.FieldByName("CONN_PAUSE").AsInteger(), 10);
    EXPECT_EQ(p.FieldByName("HTTP_PORT").AsInteger(), 80);
    EXPECT_EQ(p.FieldByName("MIN_SUM").AsInteger(), 250);
    EXPECT_EQ(p.FieldByName("NUMB_MASK").AsString(), "cccc-nnnn");
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    EXPECT_EQ(f.Port().Boxes()[0].text,
              "Отклонено значение поставщика CONN_COUNT=-3: допустимо от 1 до 99\r\n"
              "Отклонено значение поставщика CONN_PAUSE=-10: допустимо от 0 до 3600\r\n"
              "Отклонено значение поставщика HTTP_PORT=70000: допустимо от 0 до 65535\r\n"
              "Отклонено значение поставщика NUMB_MASK=../../x-nnnn: маска номера заказа: "
              "имя содержит разделитель каталогов");
}

// Each mask that would put an order anywhere but in the orders folder is
// refused when params.inf is read; the mask before stays and the next order
// is made where it belongs.
TEST(SupplierValues, MasksThatAreNotPlainFileNamesAreRefused) {
    const char* const masks[] = {
        "cccc/nnnn", "cccc\\nnnn", "..",   "../x-nnnn", "/tmp/x-nnnn",
        "C:nnnn",    "cc\x1b[2Jnn", "c.nnn", "   ",
    };
    for (const char* mask : masks) {
        SCOPED_TRACE(EscapedName(mask));
        TStoreFixture f(DemoInstallation(20));
        std::set<std::string> expected = Tree(f.Folder());
        for (const char* ext : {".dbf", ".cdx", ".ini"})
            expected.insert("orders/0001-0001" + std::string(ext));
        WriteFileBytes(f / "in" / "params.inf", ControlFile({std::string("NUMB_MASK=") + mask}));
        TDM& dm = f.Create();
        EXPECT_EQ(dm.hdsParams.FieldByName("NUMB_MASK").AsString(), "cccc-nnnn");
        ASSERT_EQ(f.Port().Boxes().size(), 1u);
        EXPECT_NE(f.Port().Boxes()[0].text.find("Отклонено значение поставщика NUMB_MASK="),
                  std::string::npos);
        dm.NewOrder(false);
        EXPECT_EQ(dm.CurrentOrder(), "0001-0001");
        dm.CloseCurrentOrder(false);
        EXPECT_EQ(Tree(f.Folder()), expected);
        // Where the masks would have put the order.
        EXPECT_FALSE(fs::exists(f.Folder().parent_path() / "x-0001.dbf"));
        EXPECT_FALSE(fs::exists("/tmp/x-0001.dbf"));
    }
}

// A mask stored before the check came (or written by hand) makes no order
// outside the folder either.
TEST(SupplierValues, AStoredBadMaskMakesNoOrder) {
    TStoreFixture f(DemoInstallation(20));
    TDM& dm = f.Create();
    SetParam(dm, "NUMB_MASK", "../nnnn");
    EXPECT_EQ(ErrorOf([&] { dm.NewOrder(false); }),
              "Не удалось получить номер заказа (маска номера заказа: имя содержит "
              "разделитель каталогов). Сообщите поставщику");
    EXPECT_TRUE(fs::is_empty(f / "orders"));
}

// A changed key (a client's PASSWORD, or PRICE_PASS for the clients without
// one of their own) re-enciphers that client's unsent orders in the same
// step: they open with the new key, nothing is reported damaged, and the
// other clients' orders are untouched.
TEST(SupplierValues, AChangedKeyCarriesTheUnsentOrdersWithIt) {
    struct TCase {
        const char* name;
        int client;     // whose orders change key
        int other;      // whose orders keep theirs
        const char* file;
        std::vector<std::string> lines;
        std::string newKey;
    };
    const TCase cases[] = {
        {"client password", 3, 2, "clients.inf", {"ID=3", "PASSWORD=Новый ключ"}, "Новый ключ"},
        {"price password", 2, 3, "params.inf", {"PRICE_PASS=общий"}, "общий"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TStoreFixture f(DemoInstallation(20));
        TDM& dm = f.Create();
        std::map<std::string, std::string> orders;  // number -> key after the change
        // The last one stays open while its key changes.
        for (const int client : {c.other, c.client, c.client}) {
            dm.CloseCurrentOrder(false);
            dm.SetCurrentClient(client);
            dm.NewOrder(false);
            SetQuantity(dm, 3, 2);
            SetQuantity(dm, 7, 5);
            orders[dm.CurrentOrder()] = client == c.client ? c.newKey : dm.GetPriceKey(client);
        }
        const std::string open = dm.CurrentOrder();
        f.Port().Clear();
        if (std::string(c.file) == "params.inf")
            dm.ImportParams(c.lines);
        else
            dm.ImportClients(c.lines);
        EXPECT_EQ(dm.GetPriceKey(c.client), c.newKey);
        EXPECT_EQ(dm.CurrentOrder(), open);  // reopened under the new key
        EXPECT_EQ(dm.hdsOrder.EncryptionKey(), c.newKey);
        EXPECT_TRUE(f.Port().Boxes().empty());
        f.Destroy();
        for (const auto& [number, key] : orders)
            EXPECT_EQ(Quantities(f / "orders" / (number + ".dbf"), key).size(), 2u) << number;

        TDM& again = f.Create();
        again.CheckOrders();
        EXPECT_TRUE(f.Port().Boxes().empty());
        for (const auto& [number, key] : orders) {
            again.OpenOrder(number, 1);
            EXPECT_EQ(again.hdsOrder.RecordCount(), 2) << number;
        }
        EXPECT_EQ(OrdersFolderEntries(f).size(), 9u);  // three sets, no side folders
    }
}

// An order the program may not write, and an orders folder it may not write,
// are kept whole and the reason is told, never taken for damaged.
TEST(SupplierValues, OrdersThatCannotBeWrittenAreKeptAndReported) {
    TStoreFixture f(DemoInstallation(20));
    std::string number;
    {
        TDM& dm = f.Create();
        dm.NewOrder(false);
        SetQuantity(dm, 3, 2);
        number = dm.CurrentOrder();
        dm.CloseCurrentOrder(false);
        f.Destroy();
    }
    const fs::path table = f / "orders" / (number + ".dbf");
    const auto before = FolderBytes(f / "orders");
    struct TCase {
        const char* name;
        fs::path mounted;
        std::string box;
    };
    const TCase cases[] = {
        {"read-only order file", table,
         "Заказ №" + number + " не открывается и сохранен: Файловая система доступна только для "
                              "чтения: " + table.string()},
        {"read-only orders folder", f / "orders",
         "Заказы не проверены: Файловая система доступна только для чтения: " +
             (f / "orders").string()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CHILD_PASSES([&] { return mount_namespace::Bind(c.mounted, c.mounted, true); },
                            [&] {
                                TDM& dm = f.Create();
                                dm.CheckOrders();
                                f.Destroy();
                                const auto& boxes = f.Port().Boxes();
                                if (boxes.empty() || boxes[0].text != c.box) {
                                    for (const auto& b : boxes) std::cerr << b.text << '\n';
                                    return 1;
                                }
                                if (!OrderFilesPresent(f, number)) return 2;
                                return 0;
                            });
        EXPECT_EQ(FolderBytes(f / "orders"), before);
    }
}

// How long the re-keying of one order of 200 000 rows takes (run by hand
// with --gtest_also_run_disabled_tests; it prints the time).
TEST(SupplierValues, DISABLED_RekeyTimeOfA200000RowOrder) {
    TStoreFixture f(DemoInstallation(200000));
    TDM& dm = f.Create();
    dm.SetCurrentClient(2);
    dm.NewOrder(false);
    SetQuantity(dm, 3, 2);
    const std::string number = dm.CurrentOrder();
    dm.CloseCurrentOrder(false);
    const auto start = std::chrono::steady_clock::now();
    dm.ImportParams({"PRICE_PASS=общий"});
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::cout << "re-keying an order of 200000 rows: " << ms << " ms\n";
    EXPECT_EQ(Quantities(f / "orders" / (number + ".dbf"), "общий").size(), 1u);
}
