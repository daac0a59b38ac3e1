// Preparing and sending orders and user files: the packages built from the
// orders, the questions and refusals of the preparation, and the sending
// against the reference server (what arrives there, what leaves the orders
// folder, which archive entry is marked).

#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "SendingTestSupport.h"
#include "common/Exceptions.h"
#include "common/FixedFormat.h"
#include "common/MainWindowPort.h"
#include "common/MessageBox.h"
#include "engine/text/CodePages.h"
#include "engine/text/DbfNumber.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/OrderPackage.h"
#include "exchange/OrderSending.h"
#include "exchange/SentOrderNote.h"
#include "store/OrderFiles.h"
#include "tests/common/TestFolder.h"

using namespace sending_test;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh store built from DemoInstallation(50) and a session that records the
// status and result lines reported by the code under test. Tests reset session with {} when they
// want to see what only the next call reports.
class OrderSending : public ::testing::Test {
protected:
    // f is declared before dm, so the store exists by the time dm is bound to it; members are
    // initialised in declaration order, so swapping these two lines would bind dm to an unbuilt
    // fixture.
    TStoreFixture f{DemoInstallation(50)};
    TDM& dm = f.Create();
    TRecordingSession session;

    fs::path Orders() const { return f / "orders"; }
    fs::path Tmp() const { return f / "tmp"; }
    // The reference server's folder for the demo user. Sent orders land in its "orders" subfolder
    // and user files in "out".
    fs::path ServerFolder(const std::string& dir) const {
        return exchange_test::ServerRoot(exchange_test::TServerKind::Plain) / "users" / "demo" /
               dir;
    }
    // Built with the fixture's progress port and a cancel callback that always returns false, so a
    // sending made with it stops only on errors.
    TExchangeProtocol Protocol() {
        return TExchangeProtocol(exchange_test::ServerSettings(exchange_test::TServerKind::Plain),
                                 f.Port(), [] { return false; });
    }
    // The ASCII flag decides the code page of the text written into a package, as
    // PackageTextFollowsTheAsciiSetting checks. Edit, set and Post go together, so the flag is
    // stored in the parameters table before PrepareOrders reads it.
    void SetAscii(bool on) {
        dm.hdsParams.Edit();
        dm.hdsParams.FieldByName("ASCII").SetAsBoolean(on);
        dm.hdsParams.Post();
    }
    // Every row of the client's price costs `price`.
    void FixedPrice(int price) {
        // ClientChanged is called after the field is written so that the data module prices the
        // order lines with the new expression.
        SetClientField(dm, 1, "PRICE_EXPR", std::to_string(price));
        dm.ClientChanged();
    }
    // The ordered lines of an order as the package should hold them, in the
    // order's name order.
    std::vector<std::string> ExpectedRows(const std::string& name) {
        // Reads the order through the data module and keeps, per line, its RecNo as the position
        // and PRICE_FOR as the price. These are the values the package's POSITION and PRICE fields
        // are compared against.
        dm.OpenOrder(name, 1);
        std::vector<std::string> rows;
        for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next())
            rows.push_back(Row(dm.hdsOrder.FieldByName("ID").AsString(), dm.hdsOrder.RecNo(),
                               dm.hdsOrder.FieldByName("ORDER").AsInteger(),
                               dm.hdsOrder.FieldByName("PRICE_FOR").AsFloat(),
                               dm.hdsOrder.FieldByName("TYPE").AsInteger()));
        dm.CloseCurrentOrder(false);
        return rows;
    }
    // Reduces an order line and a package row to the same text so that the two compare as plain
    // strings. For example, id "A  ", position 3, order 2, price 12.25 and type 0 give
    // "A|3|2|12.25|0". Two fixed decimals keep float noise out of the comparison.
    static std::string Row(const std::string& id, int position, int order, double price, int type) {
        return std::string(TrimBlanks(id)) + "|" + std::to_string(position) + "|" +
               std::to_string(order) + "|" + FixedFormat::FloatToFixed(price, 2) + "|" +
               std::to_string(type);
    }
    // Reads a package table with its own DBF reader, opened read-only. ascii turns on text
    // translation, so the caller must pass the setting the package was written under; only then
    // does the ID read back as the text that was typed.
    std::vector<std::string> PackageRows(const fs::path& table, bool ascii) {
        TDbfDataSet t;
        t.SetDatabaseName(table.parent_path().string());
        t.SetTableName(table.filename().string());
        t.SetTranslateASCII(ascii);
        t.SetReadOnly(true);
        t.Open();
        std::vector<std::string> rows;
        for (t.First(); !t.Eof(); t.Next())
            rows.push_back(Row(t.FieldByName("ID").AsString(),
                               t.FieldByName("POSITION").AsInteger(),
                               t.FieldByName("ORDER").AsInteger(), t.FieldByName("PRICE").AsFloat(),
                               t.FieldByName("TYPE").AsInteger()));
        return rows;
    }
};

// The field descriptors of a DBF file as "NAME;T;LEN;DEC".
std::vector<std::string> FieldSpecs(const fs::path& table) {
    // Walks the DBF header. The first 32 bytes are the file header, then comes one 32-byte
    // descriptor per field until the 0x0D terminator. In each descriptor, bytes 0–10 hold the
    // NUL-padded name (c_str cuts it at the first NUL), byte 11 holds the type letter, byte 16 the
    // length and byte 17 the decimal count. A numeric field of 10 digits with 2 decimals would
    // read "PRICE;N;10;2". The loop also stops once fewer than 32 bytes remain, so a short file
    // yields fewer specs instead of reading past its end.
    const std::string bytes = ReadFileBytes(table);
    std::vector<std::string> specs;
    for (size_t at = 32; at + 32 <= bytes.size() && bytes[at] != '\x0d'; at += 32) {
        const std::string name = bytes.substr(at, 11).c_str();
        specs.push_back(name + ";" + bytes[at + 11] + ";" +
                        std::to_string(static_cast<unsigned char>(bytes[at + 16])) + ";" +
                        std::to_string(static_cast<unsigned char>(bytes[at + 17])));
    }
    return specs;
}

}  // namespace

TEST_F(OrderSending, PackageHoldsTheOrderedLinesAndTheOrdersSettings) {
    // The first number of each pair reappears below as a package position (3 and 7), and the
    // second is the quantity. Record 12 is set back to 0 next.
    const std::string name = MakeOrder(dm, {{3, 2}, {7, 5}, {12, 4}}, "pkg-1");
    // A line typed back to 0 is not ordered.
    dm.OpenOrder(name, 0);
    SetQuantity(dm, 12, 0);
    const double sum = dm.OrderSumTotal();
    dm.CloseCurrentOrder(false);
    const std::vector<std::string> expected = ExpectedRows(name);
    // Only two lines keep a quantity, so the package must hold exactly these two rows.
    ASSERT_EQ(expected.size(), 2u);

    PrepareOrders(dm, session);
    EXPECT_EQ(session.statuses.at(0), "Подготовка заявок для отправки");
    EXPECT_TRUE(session.results.empty());

    const fs::path table = Tmp() / (name + ".dbf");
    EXPECT_EQ(FieldSpecs(table), OrderPackageFields());
    EXPECT_EQ(PackageRows(table, false), expected);
    // POSITION is the line's record number in the order table.
    std::vector<std::string> positions;
    // Keeps the text between the first and second '|' of each row, which is the position:
    // "X|7|5|..." gives "7". The positions are sorted as strings, which puts "3" before "7" here.
    for (const std::string& row : PackageRows(table, false))
        positions.push_back(
            row.substr(row.find('|') + 1, row.find('|', row.find('|') + 1) - row.find('|') - 1));
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<std::string>{"3", "7"}));

    // The archive entry made for it is not delivered yet; the order stays.
    const std::vector<THeader> headers = Headers(f.Folder());
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].number, name);
    EXPECT_FALSE(headers[0].closed);
    EXPECT_TRUE(OrderFilesPresent(f, name));

    // The package's settings file in tmp is compared with the order's own settings file, which
    // stays in the orders folder.
    TIniFile ini(Tmp() / (name + ".ini"));
    TIniFile own(Orders() / (name + ".ini"));
    EXPECT_EQ(ini.ReadString("Options", "ClientId"), "1");
    EXPECT_EQ(ini.ReadInteger("Options", "ArchivId", 0), headers[0].id);
    EXPECT_EQ(ini.ReadString("Options", "OrderNumber"), name);
    EXPECT_EQ(ini.ReadString("Options", "Positions"), "2");
    EXPECT_EQ(ini.ReadString("Options", "Sum"), FixedFormat::FloatToStr(sum));
    EXPECT_EQ(ini.ReadString("Options", "Sum").find(','), std::string::npos);
    for (const char* key : {"PriceName", "PriceDate", "PriceComm"})
        EXPECT_EQ(ini.ReadString("Options", key), own.ReadString("Options", key)) << key;
    // Locates client 1 first so that NAME, OFFICE_ID and FORCOUNT below are read from the order's
    // client.
    dm.hdsClients.Locate("ID", {TFieldValue(int64_t{1})});
    EXPECT_EQ(ini.ReadString("Options", "ClientName"),
              dm.hdsClients.FieldByName("NAME").AsString());
    EXPECT_EQ(ini.ReadString("Options", "OfficeId"),
              std::to_string(dm.hdsClients.FieldByName("OFFICE_ID").AsInteger()));
    EXPECT_EQ(ini.ReadString("Options", "Forcount"),
              std::to_string(dm.hdsClients.FieldByName("FORCOUNT").AsInteger()));
    // Every key of the order's own settings travels with it.
    for (const auto& [key, value] : own.ReadSectionValues("Options"))
        EXPECT_TRUE(ini.ValueExists("Options", key)) << key;
}

TEST_F(OrderSending, PackageTextFollowsTheAsciiSetting) {
    // Both settings run in one test. Each pass makes its own order and drops it at the end, so the
    // next preparation does not pick it up.
    for (const bool ascii : {false, true}) {
        SCOPED_TRACE(ascii);
        SetAscii(ascii);
        const std::string name = MakeOrder(dm, {{3, 2}}, ascii ? "oem" : "ansi");
        dm.OpenOrder(name, 0);
        // The line made from record 3 gets a Cyrillic ID, whose bytes differ between the two code
        // pages.
        dm.hdsOrder.GotoBookmark("3");
        dm.hdsOrder.Edit();
        dm.hdsOrder.FieldByName("ID").SetAsString("Шкаф-1");
        dm.hdsOrder.Post();
        dm.CloseCurrentOrder(false);
        PrepareOrders(dm, session);
        const std::string bytes = ReadFileBytes(Tmp() / (name + ".dbf"));
        // The same text is encoded in both code pages. Only the encoding for the current setting
        // may appear in the raw file; the other must be absent.
        const std::string oem = Utf8ToCp866("Шкаф-1"), ansi = Utf8ToCp1251("Шкаф-1");
        EXPECT_EQ(bytes.find(ascii ? oem : ansi) != std::string::npos, true);
        EXPECT_EQ(bytes.find(ascii ? ansi : oem), std::string::npos);
        // rfind with position 0 returning 0 means the row starts with the ID, read back through
        // the matching translation.
        EXPECT_EQ(PackageRows(Tmp() / (name + ".dbf"), ascii).at(0).rfind("Шкаф-1|", 0), 0u);
        dm.DropOrder(name);
    }
}

TEST_F(OrderSending, EmptyOrdersGoAndNoneLeftIsAnError) {
    const std::string empty = MakeOrder(dm, {{3, 2}}, "empty-1");
    dm.OpenOrder(empty, 0);
    SetQuantity(dm, 3, 0);
    dm.CloseCurrentOrder(false);
    // With only an empty order, preparation refuses with this message. Even so, the empty order's
    // table is already removed and no archive entry was made.
    EXPECT_EQ(ErrorOf([&] { PrepareOrders(dm, session); }),
              "Не найдено ни одного непустого заказа");
    EXPECT_FALSE(fs::exists(Orders() / (empty + ".dbf")));
    EXPECT_TRUE(Headers(f.Folder()).empty());

    // Beside an order with lines, the empty one goes and the other is prepared.
    const std::string full = MakeOrder(dm, {{7, 5}}, "full-1");
    const std::string again = MakeOrder(dm, {{3, 2}}, "empty-2");
    dm.OpenOrder(again, 0);
    SetQuantity(dm, 3, 0);
    dm.CloseCurrentOrder(false);
    // Beside an order with lines, the empty one is still removed and gets no package, while the
    // full one keeps its files and gets a package in tmp.
    PrepareOrders(dm, session);
    EXPECT_FALSE(fs::exists(Orders() / (again + ".dbf")));
    EXPECT_TRUE(OrderFilesPresent(f, full));
    EXPECT_TRUE(fs::exists(Tmp() / (full + ".dbf")));
    EXPECT_FALSE(fs::exists(Tmp() / (again + ".dbf")));
}

TEST_F(OrderSending, OrderWithLinesIsPreparedEvenAtPriceZero) {
    // A price of 0 makes the sum 0 while the line keeps its quantity. Having lines, not having a
    // nonzero sum, decides whether an order is prepared.
    FixedPrice(0);
    const std::string name = MakeOrder(dm, {{3, 2}}, "zero-1");
    PrepareOrders(dm, session);
    EXPECT_TRUE(OrderFilesPresent(f, name));
    EXPECT_EQ(PackageRows(Tmp() / (name + ".dbf"), false).size(), 1u);
    EXPECT_EQ(TIniFile(Tmp() / (name + ".ini")).ReadString("Options", "Sum"), "0");
}

// A Russian desktop's decimal comma reaches neither the settings nor the table.
TEST_F(OrderSending, FiguresIgnoreACommaLocale) {
    TCommaLocale locale;
    // Skipped where no locale with a decimal comma can be switched to, since the test would prove
    // nothing there.
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
    SetClientField(dm, 1, "PRICE_EXPR", "12.25");
    dm.ClientChanged();
    // A quantity of 2 at 12.25 gives 24.5 for Sum. In the row, "|2|12.25|" is the order quantity
    // followed by the price with two decimals.
    const std::string name = MakeOrder(dm, {{3, 2}}, "comma-1");
    PrepareOrders(dm, session);
    EXPECT_EQ(TIniFile(Tmp() / (name + ".ini")).ReadString("Options", "Sum"), "24.5");
    const std::string row = PackageRows(Tmp() / (name + ".dbf"), false).at(0);
    EXPECT_NE(row.find("|2|12.25|"), std::string::npos) << row;
    // The raw file is searched too, so the point is checked in the stored text itself and not only
    // in the value the reader parses back.
    EXPECT_NE(ReadFileBytes(Tmp() / (name + ".dbf")).find("12.25"), std::string::npos);
}

TEST_F(OrderSending, MinimumSumIsAskedOnce) {
    // A price of 100 with 5 and 7 pieces gives sums of 500 and 700, both under the minimum of 1000
    // set below.
    FixedPrice(100);
    const std::string a = MakeOrder(dm, {{3, 5}}, "min-a");
    const std::string b = MakeOrder(dm, {{3, 7}}, "min-b");
    SetParam(dm, "MIN_SUM", "1000");
    // Cancel comes first, then OK, on the same two orders. Cancel must leave the orders and create
    // no archive entries, so the OK pass starts from the same state.
    for (const int answer : {MsgBox::IdCancel, MsgBox::IdOk}) {
        SCOPED_TRACE(answer);
        f.Port().Clear();
        f.Port().Answer(answer);
        session = {};
        const std::string error = ErrorOf([&] { PrepareOrders(dm, session); });
        // One question covers the whole preparation, not one per order below the minimum; the port
        // holds one answer for it.
        ASSERT_EQ(f.Port().Boxes().size(), 1u);
        EXPECT_EQ(f.Port().Boxes()[0].text,
                  "Заявки на сумму меньше 1000 р. не доставляются\rПродолжить ?");
        EXPECT_EQ(f.Port().Boxes()[0].flags, MsgBox::IconQuestion | MsgBox::OkCancel);
        EXPECT_TRUE(OrderFilesPresent(f, a));
        EXPECT_TRUE(OrderFilesPresent(f, b));
        if (answer == MsgBox::IdCancel) {
            EXPECT_EQ(error, "Operation aborted");
            EXPECT_TRUE(Headers(f.Folder()).empty());
        } else {
            EXPECT_EQ(error, "(no error)");
            EXPECT_EQ(Headers(f.Folder()).size(), 2u);
            EXPECT_EQ(TIniFile(Tmp() / (a + ".ini")).ReadString("Options", "Sum"), "500");
            EXPECT_EQ(TIniFile(Tmp() / (b + ".ini")).ReadString("Options", "Sum"), "700");
        }
    }
    // At the minimum no question comes.
    SetParam(dm, "MIN_SUM", "500");
    f.Port().Clear();
    PrepareOrders(dm, session);
    EXPECT_TRUE(f.Port().Boxes().empty());
}

TEST_F(OrderSending, PreparingAgainReplacesTheUnsentEntries) {
    const std::string name = MakeOrder(dm, {{3, 2}}, "again-1");
    // An entry with id 90 for an order already delivered must survive; only open entries are
    // replaced.
    AddHeader(f.Folder(), 90, "old-sent", true);
    PrepareOrders(dm, session);
    PrepareOrders(dm, session);
    const std::vector<THeader> headers = Headers(f.Folder());
    // Two preparations of one order leave a single open entry, not two, and the package's ArchivId
    // points at the newer one.
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].number, "old-sent");
    EXPECT_TRUE(headers[0].closed);
    EXPECT_EQ(headers[1].number, name);
    EXPECT_FALSE(headers[1].closed);
    EXPECT_EQ(TIniFile(Tmp() / (name + ".ini")).ReadInteger("Options", "ArchivId", 0),
              headers[1].id);
}

TEST_F(OrderSending, PreparationPutsTheClientAndPriceListBack) {
    // A main window that reports list 4 as selected and records every selection the data module
    // makes.
    struct TWindow : TMainWindowPort {
        int selected = 4;
        std::vector<int> selections;
        int SelectedPriceList() const override { return selected; }
        void SelectPriceList(int index) override { selections.push_back(index); }
    } window;
    dm.SetMainWindow(&window);
    MakeOrder(dm, {{3, 2}}, "keep-1");
    // Another client is current while the order belongs to client 1. Preparation has to switch
    // clients, and afterwards client 2, list 4 and no open order must be back.
    dm.SetCurrentClient(2);
    PrepareOrders(dm, session);
    EXPECT_EQ(dm.ClientId(), 2);
    EXPECT_EQ(window.selections, std::vector<int>{4});
    EXPECT_TRUE(dm.CurrentOrder().empty());
    // The window is a local of this test, so it is detached before it goes out of scope.
    dm.SetMainWindow(nullptr);
}

TEST_F(OrderSending, OrderOfAMissingClientStaysUnsent) {
    const std::string kept = MakeOrder(dm, {{3, 2}}, "gone-1");
    const std::string sent = MakeOrder(dm, {{7, 5}}, UniqueName("live"));
    // Pointing the order's settings at client 777 must produce the not-found result line and keep
    // the order in its folder.
    OrderFiles::WriteClientId(Orders() / (kept + ".ini"), 777);
    PrepareOrders(dm, session);
    EXPECT_EQ(session.results,
              std::vector<std::string>{"Заказ gone-1 не отправлен, т.к. клиент не найден"});
    EXPECT_TRUE(OrderFilesPresent(f, kept));

    // A package whose client went after the preparation is not uploaded.
    OrderFiles::WriteClientId(Tmp() / (sent + ".ini"), 777);
    session = {};
    auto protocol = Protocol();
    SendOrders(dm, protocol, session);
    EXPECT_EQ(session.results,
              std::vector<std::string>{"Заказ " + sent + " не отправлен, т.к. клиент не найден"});
    EXPECT_TRUE(OrderFilesPresent(f, sent));
    EXPECT_FALSE(fs::exists(ServerFolder("orders") / (sent + ".dbf")));
    // No entry is marked delivered, neither the kept order's nor the refused package's.
    for (const THeader& h : Headers(f.Folder())) EXPECT_FALSE(h.closed);
}

TEST_F(OrderSending, SentOrderIsOnTheServerMarkedAndGone) {
    // A capitalised file name: the table goes under its own name, the
    // settings and the result line use the lower-cased one.
    const std::string name = MakeOrder(dm, {{3, 2}, {7, 5}}, UniqueName("Ab"));
    // lower overwrites only the first two characters, the "Ab" prefix given to UniqueName, with
    // "ab".
    std::string lower = name;
    lower[0] = 'a';
    lower[1] = 'b';
    PrepareOrders(dm, session);
    const std::string table = ReadFileBytes(Tmp() / (name + ".dbf"));
    const std::string settings = ReadFileBytes(Tmp() / (name + ".ini"));
    session = {};
    auto protocol = Protocol();
    SendOrders(dm, protocol, session);
    EXPECT_EQ(session.statuses.at(0), "Отправка заказов");
    EXPECT_EQ(session.results, std::vector<std::string>{"Отправлен заказ " + lower});
    // The uploaded table and settings must equal the prepared ones byte for byte.
    EXPECT_EQ(ReadFileBytes(ServerFolder("orders") / (name + ".dbf")), table);
    EXPECT_EQ(ReadFileBytes(ServerFolder("orders") / (lower + ".ini")), settings);
    // Once sent, nothing of the order is left in the orders folder.
    EXPECT_TRUE(OrdersFolderEntries(f).empty());
    const std::vector<THeader> headers = Headers(f.Folder());
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_TRUE(headers[0].closed);
    // The package went with its order: a second sending uploads nothing.
    session = {};
    // The session is reset, so an empty result list means this second call found no package to
    // send.
    SendOrders(dm, protocol, session);
    EXPECT_TRUE(session.results.empty());
}

TEST_F(OrderSending, PackageOfAnOrderThatWentIsNotSent) {
    const std::string name = MakeOrder(dm, {{3, 2}}, UniqueName("went"));
    PrepareOrders(dm, session);
    // Dropping the order after preparation leaves a package whose order is gone.
    dm.DropOrder(name);
    session = {};
    auto protocol = Protocol();
    SendOrders(dm, protocol, session);
    // Such a package is deleted from tmp without an upload or a result line, and its archive entry
    // stays open.
    EXPECT_TRUE(session.results.empty());
    EXPECT_FALSE(fs::exists(ServerFolder("orders") / (name + ".dbf")));
    EXPECT_FALSE(fs::exists(Tmp() / (name + ".dbf")));
    EXPECT_FALSE(Headers(f.Folder()).at(0).closed);
}

TEST_F(OrderSending, OnlyTheLaterOfTwoUnsentEntriesIsMarked) {
    const std::string name = MakeOrder(dm, {{3, 2}}, UniqueName("two"));
    PrepareOrders(dm, session);
    // Id of the entry made by preparation. A later open entry with the same number and one with
    // another number are added after it.
    const int made = Headers(f.Folder()).at(0).id;
    AddHeader(f.Folder(), made + 1, name, false);
    AddHeader(f.Folder(), made + 2, "other", false);
    auto protocol = Protocol();
    SendOrders(dm, protocol, session);
    const std::vector<THeader> headers = Headers(f.Folder());
    ASSERT_EQ(headers.size(), 3u);
    // Only made+1, the latest open entry carrying the order's number, is marked. The earlier one
    // and the entry for another number stay open.
    EXPECT_FALSE(headers[0].closed);
    EXPECT_TRUE(headers[1].closed);
    EXPECT_FALSE(headers[2].closed);
}

TEST_F(OrderSending, UserFilesGoAndLeaveTheOutFolder) {
    auto protocol = Protocol();
    SendUserFiles(dm, protocol, session);
    // With the out folder empty nothing is reported, not even a status line.
    EXPECT_TRUE(session.results.empty());
    EXPECT_TRUE(session.statuses.empty());

    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back(UniqueName("user") + ".txt");
        WriteFileBytes(f / "out" / names.back(), "file " + names.back());
    }
    // One file is made read-only; it must still be sent and removed from the folder.
    fs::permissions(f / "out" / names[1], fs::perms::owner_read);
    SendUserFiles(dm, protocol, session);
    // A heading plus one indented line per file. The order in which files go is not fixed, so both
    // lists are sorted before they are compared.
    ASSERT_EQ(session.results.size(), 4u);
    EXPECT_EQ(session.results[0], "Отправлены пользовательские файлы:");
    std::vector<std::string> listed(session.results.begin() + 1, session.results.end());
    std::sort(listed.begin(), listed.end());
    std::sort(names.begin(), names.end());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(listed[i], "    " + names[i]);
        EXPECT_EQ(ReadFileBytes(ServerFolder("out") / names[i]), "file " + names[i]);
    }
    EXPECT_TRUE(fs::is_empty(f / "out"));
    EXPECT_EQ(session.statuses.at(0), "Отправка пользовательских файлов");
    // Each file gets its own status line starting with this text, after the step's general status.
    EXPECT_EQ(session.statuses.at(1).rfind("Отправка файла ", 0), 0u);
}

TEST_F(OrderSending, SentNoteIsFinishedAfterACrash) {
    // What a crash right after the note leaves: the note, the order still in
    // the folder and its entry not delivered.
    const std::string name = MakeOrder(dm, {{3, 2}}, "noted-1");
    const std::string other = MakeOrder(dm, {{7, 5}}, "other-1");
    PrepareOrders(dm, session);
    const int entry = TIniFile(Tmp() / (name + ".ini")).ReadInteger("Options", "ArchivId", 0);
    // The note holds "sent" and the archive entry id on two CRLF-ended lines, which is what a
    // sending stopped right after writing it would leave.
    WriteFileBytes(Orders() / (name + ".sent"), "sent\r\n" + std::to_string(entry) + "\r\n");
    // The next preparation finishes it before it purges unsent entries, and
    // does not prepare it again.
    PrepareOrders(dm, session);
    EXPECT_FALSE(fs::exists(Orders() / (name + ".dbf")));
    EXPECT_FALSE(fs::exists(Orders() / (name + ".sent")));
    EXPECT_FALSE(fs::exists(Tmp() / (name + ".dbf")));
    EXPECT_TRUE(fs::exists(Tmp() / (other + ".dbf")));
    const std::vector<THeader> headers = Headers(f.Folder());
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].number, name);
    EXPECT_TRUE(headers[0].closed);
    EXPECT_EQ(headers[1].number, other);
    EXPECT_FALSE(headers[1].closed);
    // Nothing is left to finish once the preparation has handled the note.
    EXPECT_EQ(FinishSentOrders(dm), 0);
}

TEST_F(OrderSending, LongNumberIsStillMarked) {
    // The archive keeps 16 characters of a number.
    const std::string name = MakeOrder(dm, {{3, 2}}, UniqueName("long-order-number-"));
    // The name must exceed 16 characters, or the truncation below would not be exercised.
    ASSERT_GT(name.size(), 16u);
    PrepareOrders(dm, session);
    auto protocol = Protocol();
    SendOrders(dm, protocol, session);
    const std::vector<THeader> headers = Headers(f.Folder());
    ASSERT_EQ(headers.size(), 1u);
    // The archive stores the number cut to 16 characters, yet the entry for the full name is still
    // found and marked.
    EXPECT_EQ(headers[0].number, name.substr(0, 16));
    EXPECT_TRUE(headers[0].closed);
    EXPECT_TRUE(OrdersFolderEntries(f).empty());
}

// Cancel pressed the moment the server has confirmed the second file: the
// order counts as sent and is finished; the cancel is noticed afterwards.
TEST_F(OrderSending, CancelAfterTheLastConfirmedUploadKeepsTheSending) {
    const std::string name = MakeOrder(dm, {{3, 2}}, UniqueName("cancel"));
    PrepareOrders(dm, session);
    // Counts finished transfers by progress 100. When a new transfer reports 0 after two have
    // finished, the cancel flag is set.
    struct TCancellingPort : TProgressPort {
        bool cancel = false;
        int completed = 0;
        void SetProgress(int percent) override {
            if (percent == 100) ++completed;
            if (percent == 0 && completed == 2) cancel = true;
        }
        void ShowStatus(const std::string&) override {}
    } port;
    // A session whose cancel check aborts once the flag is set. It reads the flag through a
    // pointer because the flag lives in port.
    struct TCancellingSession : TRecordingSession {
        const bool* cancel = nullptr;
        void CheckCancel() override {
            if (*cancel) Abort();
        }
    } cancelling;
    cancelling.cancel = &port.cancel;
    // The protocol's cancel callback reads the same flag, so the protocol and the session see the
    // cancel at the same moment.
    TExchangeProtocol protocol(exchange_test::ServerSettings(exchange_test::TServerKind::Plain),
                               port, [&] { return port.cancel; });
    SendOrders(dm, protocol, cancelling);
    EXPECT_TRUE(port.cancel);
    // Both files were confirmed before the cancel, so the result line, the removal of the order
    // and the marked entry all still happen.
    EXPECT_EQ(cancelling.results, std::vector<std::string>{"Отправлен заказ " + name});
    EXPECT_TRUE(OrdersFolderEntries(f).empty());
    EXPECT_TRUE(Headers(f.Folder()).at(0).closed);
    // The next step notices it.
    WriteFileBytes(f / "out" / "later.txt", "later");
    EXPECT_THROW(SendUserFiles(dm, protocol, cancelling), EAbort);
}
