// The client table's rules (a changed code, deleting), the current client,
// the start-up checks and the supplier's message.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/IniFile.h"
#include "engine/base/Exception.h"
#include "tests/store/PriceTestSupport.h"
#include "tests/store/StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

class Clients : public ::testing::Test {
protected:
    // The recording window logs the DM's calls to the main window, which the tests read back
    // through Count and Last.
    Clients() {
        TDM& dm = f_.Create();
        dm.SetMainWindow(&window_);
    }
    TDM& DM() { return f_.DM(); }

    // PRICENAMES and PRICE_NAME give the client the "price" list.
    void AddClient(int id, const std::string& name, int forcount = 0) {
        DM().hdsClients.Append();
        DM().hdsClients.FieldByName("ID").SetAsInteger(id);
        DM().hdsClients.FieldByName("NAME").SetAsString(name);
        DM().hdsClients.FieldByName("FORCOUNT").SetAsInteger(forcount);
        DM().hdsClients.FieldByName("PRICENAMES").SetAsString("price=Прайс");
        DM().hdsClients.FieldByName("PRICE_NAME").SetAsString("price");
        DM().hdsClients.Post();
    }
    // A header numbered "N<id>" with lines at positions 1 to lines.
    void AddArchive(int client, int archiveId, int lines) {
        DM().hdsArchivH.Append();
        DM().hdsArchivH.FieldByName("CLIENTS_ID").SetAsInteger(client);
        DM().hdsArchivH.FieldByName("ARCHIV_ID").SetAsInteger(archiveId);
        DM().hdsArchivH.FieldByName("NUMBER").SetAsString("N" + std::to_string(archiveId));
        DM().hdsArchivH.Post();
        for (int i = 0; i < lines; ++i) {
            DM().hdsArchiv.Append();
            DM().hdsArchiv.FieldByName("ARCHIV_ID").SetAsInteger(archiveId);
            DM().hdsArchiv.FieldByName("POSITION").SetAsInteger(i + 1);
            DM().hdsArchiv.Post();
        }
    }
    void AddOrder(const std::string& name, int client) {
        const fs::path orders = f_.Folder() / "orders";
        WriteFileBytes(orders / (name + ".dbf"), "table");
        WriteFileBytes(orders / (name + ".cdx"), "index");
        TIniFile(orders / (name + ".ini")).WriteInteger("Options", "ClientId", client);
    }
    bool OrderFiles(const std::string& name) {
        const fs::path orders = f_.Folder() / "orders";
        return fs::exists(orders / (name + ".dbf")) && fs::exists(orders / (name + ".cdx")) &&
               fs::exists(orders / (name + ".ini"));
    }
    // Archive headers per client, walking the table in natural order.
    int Headers(int client) {
        TDbfDataSet& h = DM().hdsArchivH;
        h.SetIndexName("");
        int n = 0;
        for (h.First(); !h.Eof(); h.Next()) n += h.FieldByName("CLIENTS_ID").AsInteger() == client;
        h.SetIndexName("CLIENTS_ID");
        return n;
    }
    // Counts by walking a separate dataset on the file, not through hdsArchiv's current header.
    int Lines() {
        TDbfDataSet lines;
        lines.SetDatabaseName(f_.Folder().string());
        lines.SetTableName("ARCHIV.DBF");
        lines.Open();
        int n = 0;
        for (lines.First(); !lines.Eof(); lines.Next()) ++n;
        return n;
    }

    TStoreFixture f_;
    TRecordingWindow window_;
};

// Changing the code from 12 to 15 moves both of client 12's headers and renames its two orders.
// Client 13 and its order are untouched.
TEST_F(Clients, ChangedCodeTakesArchiveAndOrdersAlong) {
    AddClient(12, "Двенадцатый");
    AddClient(13, "Тринадцатый");
    AddArchive(12, 1, 2);
    AddArchive(12, 2, 1);
    AddArchive(13, 3, 1);
    AddOrder("0012-0001", 12);
    AddOrder("0012-0002", 12);
    AddOrder("0013-0001", 13);

    ASSERT_TRUE(DM().hdsClients.Locate("ID", {TFieldValue(int64_t{12})}));
    DM().hdsClients.Edit();
    DM().hdsClients.FieldByName("ID").SetAsInteger(15);
    DM().hdsClients.Post();

    EXPECT_EQ(Headers(12), 0);
    EXPECT_EQ(Headers(15), 2);
    EXPECT_EQ(Headers(13), 1);
    // New numbers for client 15, from its own counter.
    EXPECT_FALSE(OrderFiles("0012-0001"));
    EXPECT_FALSE(OrderFiles("0012-0002"));
    EXPECT_TRUE(OrderFiles("0015-0001"));
    EXPECT_TRUE(OrderFiles("0015-0002"));
    EXPECT_EQ(DM().ClientOfOrder("0015-0001"), 15);
    EXPECT_EQ(DM().ClientOfOrder("0015-0002"), 15);
    EXPECT_TRUE(OrderFiles("0013-0001"));
    EXPECT_EQ(DM().ClientOfOrder("0013-0001"), 13);
    // The two new numbers came from client 15's counter, which now stands at 2.
    EXPECT_EQ(DM().hdsClients.FieldByName("ORDER_NUMB").AsInteger(), 2);
    EXPECT_EQ(DM().hdsClients.FieldByName("ID").AsInteger(), 15);
}

// An order that cannot take its new number (the name is taken): the post
// fails with the reason, and the archive and the orders are as before.
TEST_F(Clients, FailedCodeChangeUndoesItself) {
    AddClient(12, "Двенадцатый");
    AddArchive(12, 1, 1);
    AddArchive(12, 2, 1);
    AddArchive(15, 3, 1);
    AddOrder("0012-0001", 12);
    AddOrder("0012-0002", 12);
    WriteFileBytes(f_.Folder() / "orders" / "0015-0002.dbf", "in the way");

    ASSERT_TRUE(DM().hdsClients.Locate("ID", {TFieldValue(int64_t{12})}));
    DM().hdsClients.Edit();
    DM().hdsClients.FieldByName("ID").SetAsInteger(15);
    EXPECT_THROW(DM().hdsClients.Post(), Exception);
    // The record stays in edit, so the user can correct the code or cancel.
    EXPECT_EQ(DM().hdsClients.State(), dsEdit);
    EXPECT_EQ(Headers(12), 2);
    EXPECT_EQ(Headers(15), 1);
    EXPECT_TRUE(OrderFiles("0012-0001"));
    EXPECT_TRUE(OrderFiles("0012-0002"));
    EXPECT_EQ(DM().ClientOfOrder("0012-0001"), 12);
    // The order renamed before the failure is renamed back, not left under the new number.
    EXPECT_FALSE(fs::exists(f_.Folder() / "orders" / "0015-0001.dbf"));
    EXPECT_EQ(ReadFileBytes(f_.Folder() / "orders" / "0015-0002.dbf"), "in the way");
    DM().hdsClients.Cancel();
    EXPECT_EQ(DM().hdsClients.FieldByName("ID").AsInteger(), 12);
}

// Client 12 has two orders and a two-line archive entry; client 1 has one order and one line.
TEST_F(Clients, DeleteAsksAndTakesOrdersAndArchive) {
    AddClient(12, "Двенадцатый");
    AddArchive(12, 1, 2);
    AddArchive(1, 2, 1);
    AddOrder("0012-0001", 12);
    AddOrder("0012-0002", 12);
    AddOrder("0001-0001", 1);
    ASSERT_TRUE(DM().hdsClients.Locate("ID", {TFieldValue(int64_t{12})}));

    // Not confirmed: nothing happens.
    f_.Port().Answer(MsgBox::IdCancel);
    // The first question is the confirmation; Cancel aborts before anything is removed.
    EXPECT_THROW(DM().hdsClients.Delete(), EAbort);
    // Confirmed, but the orders' question cancelled: nothing either, and
    // that question comes once for two orders.
    f_.Port().Clear();
    f_.Port().Answer(MsgBox::IdOk).Answer(MsgBox::IdCancel);
    EXPECT_THROW(DM().hdsClients.Delete(), EAbort);
    // Two boxes: the confirmation, then a single question for both orders.
    ASSERT_EQ(f_.Port().Boxes().size(), 2u);
    EXPECT_EQ(
        f_.Port().Boxes()[1].text,
        "У данного клиента есть неотправленные заказы.\r\nОни будут удалены вместе с клиентом. "
        "Продолжить ?");
    EXPECT_TRUE(OrderFiles("0012-0001"));
    EXPECT_TRUE(OrderFiles("0012-0002"));
    EXPECT_EQ(Headers(12), 1);
    EXPECT_EQ(DM().hdsClients.RecordCount(), 2);

    f_.Port().Answer(MsgBox::IdOk).Answer(MsgBox::IdOk);
    ASSERT_TRUE(DM().hdsClients.Locate("ID", {TFieldValue(int64_t{12})}));
    DM().hdsClients.Delete();
    EXPECT_EQ(DM().hdsClients.RecordCount(), 1);
    EXPECT_FALSE(OrderFiles("0012-0001"));
    EXPECT_FALSE(OrderFiles("0012-0002"));
    EXPECT_TRUE(OrderFiles("0001-0001"));
    EXPECT_EQ(Headers(12), 0);
    EXPECT_EQ(Headers(1), 1);
    // Of three lines, only client 1's one line is left.
    EXPECT_EQ(Lines(), 1);

    // The last client stays, even after OK.
    f_.Port().Clear();
    f_.Port().Answer(MsgBox::IdOk);
    // EAbort is caught before Exception, so a silent abort fails the test; only the refusal with
    // its message passes.
    try {
        DM().hdsClients.Delete();
        FAIL();
    } catch (const EAbort&) {
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Нельзя удалять последнего клиента");
    }
    EXPECT_EQ(DM().hdsClients.RecordCount(), 1);
}

// Client 12 with FORCOUNT 10 becomes current: the window selects it and fills its price lists
// once.
TEST_F(Clients, CurrentClientAndItsCache) {
    AddClient(12, "Двенадцатый", 10);
    DM().SetCurrentClient(12);
    EXPECT_EQ(DM().ClientId(), 12);
    EXPECT_EQ(DM().ClientForcount(), 10);
    EXPECT_EQ(window_.Last("SelectClient:"), "12");
    EXPECT_EQ(window_.Count("FillPriceLists:"), 1u);
    // Asking for the current one again changes nothing.
    DM().SetCurrentClient(12);
    EXPECT_EQ(window_.Count("FillPriceLists:"), 1u);

    // An unknown code throws, and the record pointer stays on client 12.
    try {
        DM().SetCurrentClient(99);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Данный клиент не найден");
    }
    EXPECT_EQ(DM().hdsClients.FieldByName("ID").AsInteger(), 12);

    // Saving another client (as a batch import does) leaves the cache with
    // the current client; saving the current one updates it.
    DM().hdsClients.Locate("ID", {TFieldValue(int64_t{1})});
    DM().hdsClients.Edit();
    DM().hdsClients.FieldByName("FORCOUNT").SetAsInteger(33);
    DM().hdsClients.Post();
    DM().hdsClients.Locate("ID", {TFieldValue(int64_t{12})});
    EXPECT_EQ(DM().ClientForcount(), 10);
    // SetClientFields saves the current client, so the cache takes -5.
    SetClientFields(DM(), {{"FORCOUNT", "-5"}});
    EXPECT_EQ(DM().ClientForcount(), -5);
}

// Code -3 passes CheckClients but not RequireClientCode on the current client. A blank name fails
// CheckClients.
TEST_F(Clients, ChecksOfCodesNamesAndConnection) {
    EXPECT_NO_THROW(DM().CheckClients());
    AddClient(-3, "Минус три");
    EXPECT_NO_THROW(DM().CheckClients());
    DM().SetCurrentClient(-3);
    try {
        DM().RequireClientCode();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Для клиента не задан код");
    }
    AddClient(20, "   ");
    try {
        DM().CheckClients();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(
            e.what(),
            "Необходимо полностью заполнить информацию о клиентах:\r\nкод, наименование, адрес, "
            "телефоны");
    }
    // The failed check leaves hdsTable closed.
    EXPECT_FALSE(DM().hdsTable.Active());

    TFakeDialUp dialUp;
    DM().SetDialUp(&dialUp);
    // Sets the connection mode, the dial-up entry and the fallback entry in PARAMS.
    auto setParams = [&](const char* mode, const char* entry, const char* fallback) {
        DM().hdsParams.Edit();
        DM().hdsParams.FieldByName("CONN_MODE").SetAsString(mode);
        DM().hdsParams.FieldByName("RAS_ENTRY").SetAsString(entry);
        DM().hdsParams.FieldByName("DEF_ENTRY").SetAsString(fallback);
        DM().hdsParams.Post();
    };
    setParams("DIRECT", "", "");
    // DIRECT and PROXY pass without looking at dial-up entries.
    EXPECT_TRUE(DM().CheckConnection());
    setParams("PROXY", "", "");
    EXPECT_TRUE(DM().CheckConnection());
    dialUp.names = {"Работа", "Дом"};
    setParams("RAS", "Дом", "");
    EXPECT_TRUE(DM().CheckConnection());
    setParams("RAS", "Дача", "Работа");
    EXPECT_TRUE(DM().CheckConnection());
    // The missing entry "Дача" is replaced in PARAMS by the existing fallback.
    EXPECT_EQ(DM().hdsParams.FieldByName("RAS_ENTRY").AsString(), "Работа");
    f_.Port().Clear();
    setParams("RAS", "Дача", "Гараж");
    // Neither entry exists: one message, and the connection settings are shown once.
    EXPECT_FALSE(DM().CheckConnection());
    ASSERT_EQ(f_.Port().Boxes().size(), 1u);
    EXPECT_EQ(f_.Port().Boxes()[0].text, "Удаленное соединение не задано или не существует.");
    EXPECT_EQ(window_.Count("ShowConnectionConfig:"), 1u);
    // A system without dial-up has no entries at all.
    DM().SetDialUp(nullptr);
    setParams("RAS", "Работа", "");
    EXPECT_FALSE(DM().CheckConnection());
}

// No message.htm: nothing is printed.
TEST_F(Clients, NewMessageShownOncePerDay) {
    DM().ShowNewMessage();
    EXPECT_EQ(window_.Count("PrintMessage:"), 0u);
    WriteFileBytes(f_.Folder() / "message.htm", "<p>Скидки</p>");
    SetClientFields(DM(), {{"MESS_DATE", ""}});
    DM().ShowNewMessage();
    EXPECT_EQ(window_.Last("PrintMessage:"), "message.htm");
    // MESS_DATE records today, so a second call on the same day prints nothing.
    EXPECT_DOUBLE_EQ(DM().hdsClients.FieldByName("MESS_DATE").AsDateTime(), Today());
    DM().ShowNewMessage();
    EXPECT_EQ(window_.Count("PrintMessage:"), 1u);

    // Seen yesterday: shown today.
    DM().hdsClients.Edit();
    DM().hdsClients.FieldByName("MESS_DATE").SetAsDateTime(Today() - 1);
    DM().hdsClients.Post();
    DM().ShowNewMessage();
    EXPECT_EQ(window_.Count("PrintMessage:"), 2u);
}

// A thousand clients, a second client 500 and the fixture's client 1 make 1002 records.
TEST_F(Clients, ManyClientsDuplicatesAndZero) {
    for (int i = 100; i < 1100; ++i) AddClient(i, "Клиент " + std::to_string(i));
    AddClient(500, "Дубль 500");
    EXPECT_EQ(DM().hdsClients.RecordCount(), 1002);
    DM().SetCurrentClient(1099);
    EXPECT_EQ(DM().ClientId(), 1099);
    DM().SetCurrentClient(500);
    EXPECT_EQ(DM().ClientId(), 500);
    EXPECT_EQ(DM().GetPriceKey(500), "");
    // A duplicate code passes the check; code 0 does not, either in the table check or as the
    // current client.
    EXPECT_NO_THROW(DM().CheckClients());
    AddClient(0, "Без кода");
    EXPECT_THROW(DM().CheckClients(), Exception);
    DM().SetCurrentClient(0);
    EXPECT_THROW(DM().RequireClientCode(), Exception);
}

// A client of the open order changes: the order follows when the user agrees.
TEST(ClientsWithOrder, OpenOrderFollowsTheNewClientOrCloses) {
    TStoreFixture f(DemoInstallation(20));
    TDM& dm = f.Create();
    TRecordingWindow window;
    dm.SetMainWindow(&window);
    dm.SetCurrentClient(1);
    dm.NewOrder(false);
    const std::string first = dm.CurrentOrder();
    ASSERT_FALSE(first.empty());

    // Cancel: the order closes and stays with its client; nothing of it
    // stays current.
    f.Port().Answer(MsgBox::IdCancel);
    // Cancel to moving the order: it closes and stays client 1's.
    dm.SetCurrentClient(2);
    EXPECT_FALSE(dm.hdsOrder.Active());
    EXPECT_EQ(dm.CurrentOrder(), "");
    EXPECT_EQ(dm.ClientOfOrder(first), 1);

    // OK: the order moves to client 2 under a new number and opens again.
    dm.OpenOrder(first, 0);
    EXPECT_EQ(dm.ClientId(), 1);
    f.Port().Answer(MsgBox::IdOk);
    dm.SetCurrentClient(2);
    ASSERT_TRUE(dm.hdsOrder.Active());
    // The first number from client 2's counter.
    EXPECT_EQ(dm.CurrentOrder(), "0002-0001");
    EXPECT_EQ(fs::path(dm.hdsOrder.TableName()).stem().string(), "0002-0001");
    EXPECT_EQ(dm.ClientOfOrder("0002-0001"), 2);
    EXPECT_FALSE(fs::exists(dm.DataFolder() / "orders" / (first + ".dbf")));
    // All 20 price rows are in the moved order, and the ordered-lines total matches a count of the
    // rows.
    EXPECT_EQ(dm.RecordCountTotal(), 20);
    int ordered = 0;
    for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next())
        ordered += dm.hdsOrder.FieldByName("ORDER").AsInteger() != 0;
    EXPECT_EQ(dm.OrderedLinesTotal(), ordered);

    // A client without access to the order's price list does not take it.
    f.Port().Answer(MsgBox::IdOk);
    try {
        dm.SetCurrentClient(3);
        FAIL();
    } catch (const Exception& e) {
        // Client 3 has no access to the order's price list.
        EXPECT_STREQ(e.what(), "У нового клиента нет доступа к данному прайс-листу");
    }
    // The order is closed and remains client 2's.
    EXPECT_FALSE(dm.hdsOrder.Active());
    EXPECT_EQ(dm.CurrentOrder(), "");
    EXPECT_EQ(dm.ClientOfOrder("0002-0001"), 2);
}

}  // namespace

namespace {

// Another program moved the order counter on since the client was read: the
// next number continues from what is on the disk.
TEST(ClientsShared, OrderCounterIsNotGivenOutTwice) {
    TStoreFixture f;
    TDM& dm = f.Create();
    dm.SetCurrentClient(1);
    // The counter goes from 0 to 1.
    EXPECT_EQ(dm.NextOrderNumber(0), "0001-0001");
    {
        TDbfDataSet other;
        other.SetDatabaseName(f.Folder().string());
        other.SetTableName("CLIENTS.DBF");
        // The same key as the DM's, so the second dataset can open the encrypted table.
        other.SetEncryptionKey(dm.hdsClients.EncryptionKey());
        other.Open();
        ASSERT_TRUE(other.Locate("ID", {TFieldValue(int64_t{1})}));
        other.Edit();
        other.FieldByName("ORDER_NUMB").SetAsInteger(50);
        other.Post();
    }
    // The counter is read from disk, 50, so the number is 51 and not 2. The record is left out of
    // edit afterwards.
    EXPECT_EQ(dm.NextOrderNumber(0), "0001-0051");
    EXPECT_EQ(dm.hdsClients.State(), dsBrowse);
    // A full counter starts again at 1.
    SetClientFields(dm, {{"ORDER_NUMB", "9999"}});
    // 9999 is the largest four-digit counter, so the count starts again at 1 instead of going to
    // 10000.
    EXPECT_EQ(dm.NextOrderNumber(0), "0001-0001");
}

}  // namespace

namespace {

// Runs body in a child process; its result is the child's exit code.
template <typename Body>
int InChildProcess(Body body) {
    // The child runs the body and ends with its result: 2 if the body threw, 1 if it gave no
    // result.
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
            code = 2;
        }
        // _exit ends the child without running exit handlers or destructors copied from the test
        // process.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 when the child did not exit normally, as when killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two programs on one data folder: a client being edited here cannot be
// written there, and order numbers taken in turns by both never repeat.
TEST(ClientsShared, SecondProgramLosesNoUpdate) {
    TStoreFixture f;
    TDM& dm = f.Create();
    dm.SetCurrentClient(1);
    const std::string key = dm.hdsClients.EncryptionKey();
    // A separate dataset in a child process opens client 1 and tries to change FORCOUNT. It
    // returns 3 if the client is not found and 4 if Edit is refused.
    auto otherProgramEdits = [&] {
        TDbfDataSet other;
        other.SetDatabaseName(f.Folder().string());
        other.SetTableName("CLIENTS.DBF");
        other.SetIndexFiles({"CLIENTS.CDX"});
        other.SetEncryptionKey(key);
        other.Open();
        if (!other.Locate("ID", {TFieldValue(int64_t{1})})) return 3;
        try {
            other.Edit();
        } catch (const Exception&) {
            return 4;  // refused: the record is being edited elsewhere
        }
        other.FieldByName("FORCOUNT").SetAsInteger(77);
        other.Post();
        return 0;
    };
    dm.hdsClients.Edit();
    dm.hdsClients.FieldByName("FORCOUNT").SetAsInteger(12);
    // While client 1 is in edit here, the other program's Edit is refused.
    EXPECT_EQ(InChildProcess(otherProgramEdits), 4);
    dm.hdsClients.Post();
    EXPECT_EQ(InChildProcess(otherProgramEdits), 0);
    dm.hdsClients.Refresh();
    // After the post, the other program's 77 is written, and Refresh reads it back.
    EXPECT_EQ(dm.hdsClients.FieldByName("FORCOUNT").AsInteger(), 77);

    // The parent and a fresh DM in a child take numbers in turns: the parent gets 1, 3, 5 and 7,
    // and child i expects 2 + 2i. A repeat would show up in either sequence.
    std::vector<std::string> numbers{dm.NextOrderNumber(0)};
    for (int i = 0; i < 3; ++i) {
        const int code = InChildProcess([&] {
            TScriptedPort port;
            TUserInterfaceScope scope(port);
            TDM other(f.Folder());
            other.SetCurrentClient(1);
            const std::string number = other.NextOrderNumber(0);
            return number == "0001-000" + std::to_string(2 + 2 * i) ? 0 : 5;
        });
        EXPECT_EQ(code, 0) << i;
        numbers.push_back(dm.NextOrderNumber(0));
    }
    EXPECT_EQ(numbers,
              (std::vector<std::string>{"0001-0001", "0001-0003", "0001-0005", "0001-0007"}));
}

}  // namespace
