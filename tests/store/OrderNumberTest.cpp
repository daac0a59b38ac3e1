// Order numbers from the number mask and the client's counter.
#include <gtest/gtest.h>

#include "store/LocalTables.h"
#include "tests/store/OrderTestSupport.h"

namespace {

// One row of the table: the mask set, the client and office, the counter stored before the call,
// and the number and counter expected after it.
struct TNumberCase {
    const char* mask;
    int client;
    int office;
    int counter;
    const char* number;
    int stored;
};

class OrderNumber : public ::testing::Test {
protected:
    TStoreFixture f{DemoInstallation(20)};
    // Declared after f, so f is built before Create is called on it, since members are initialized
    // in declaration order.
    TDM& dm = f.Create();

    void AddClient(int id, int office, int counter) {
        dm.ImportClients({"ID=" + std::to_string(id), "NAME=Клиент " + std::to_string(id),
                          "OFFICE_ID=" + std::to_string(office),
                          "ORDER_NUMB=" + std::to_string(counter), "PRICE_NAME=price",
                          "PRICENAMES=price=Прайс"});
    }
    // Reads the counter straight from the clients table; at(0) throws when no client has that ID.
    int Counter(int id) {
        const auto values =
            dm.hdsClients.Lookup("ID", {TFieldValue(static_cast<int64_t>(id))}, "ORDER_NUMB");
        return static_cast<int>(values.at(0).Integer());
    }
};

TEST_F(OrderNumber, MaskRunsGiveTheNumber) {
    // The counter is raised by one and written into the n run with leading zeros, so 41 gives 0042
    // and 42 is stored. A counter that no longer fits its run starts again at 1, as 9999 in four
    // places or 99 in two. An ID wider than its run is written whole, as 123456 for cccc. A mask
    // without n leaves the counter at 0. With office -2 the o run stays as plain text.
    const TNumberCase cases[] = {
        {"ccccnnnn", 12, 0, 41, "00120042", 42},
        {"ccccnnnn", 12, 0, 9999, "00120001", 1},
        {"cccc-nnnn", 12, 0, 41, "0012-0042", 42},
        {"CCCC-NNNN", 12, 0, 41, "0012-0042", 42},
        {"cccc", 123456, 0, 0, "123456", 0},
        {"ooo_cc_nn", 7, 3, 98, "003_07_99", 99},
        {"ooo_cc_nn", 7, 3, 99, "003_07_01", 1},
        {"ooonn", 7, -2, 5, "ooo06", 6},
        {"nnnnnnnnnn", 7, 0, 99999999, "0000000001", 1},
        {"nnnnnnnnnn", 7, 0, 41, "0000000042", 42},
        {"x c", 7, 0, 0, "x 7", 0},
    };
    for (const TNumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " for client " + std::to_string(c.client));
        SetParam(dm, "NUMB_MASK", c.mask);
        // Clients 12 and 7 come back in later rows, so each is added once and then has its fields
        // reset.
        if (!dm.hdsClients.Locate("ID", {TFieldValue(static_cast<int64_t>(c.client))}))
            AddClient(c.client, c.office, c.counter);
        SetClientField(dm, c.client, "ORDER_NUMB", std::to_string(c.counter));
        SetClientField(dm, c.client, "OFFICE_ID", std::to_string(c.office));
        EXPECT_EQ(dm.NextOrderNumber(c.client), c.number);
        EXPECT_EQ(Counter(c.client), c.stored);
    }
}

TEST_F(OrderNumber, CurrentClientStaysCurrent) {
    AddClient(12, 0, 41);
    dm.hdsClients.Locate("ID", {TFieldValue(int64_t{1})});
    EXPECT_EQ(dm.NextOrderNumber(12), "0012-0042");
    EXPECT_EQ(dm.hdsClients.FieldByName("ID").AsInteger(), 1);
    // 0 takes the current client, which is ID 1, after the call for client 12 left it in place.
    EXPECT_EQ(dm.NextOrderNumber(0), "0001-0001");
}

TEST_F(OrderNumber, Failures) {
    EXPECT_EQ(ErrorOf([&] { dm.NextOrderNumber(99); }), "Заданный клиент не найден");
    EXPECT_EQ(dm.hdsClients.FieldByName("ID").AsInteger(), 1);
    // An empty mask makes the call fail with the message checked below.
    SetParam(dm, "NUMB_MASK", "");
    try {
        dm.NextOrderNumber(0);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Не удалось получить номер заказа. Сообщите поставщику");
    }
    SetParam(dm, "NUMB_MASK", "cccc");
    dm.ImportClients({"ID=-3", "NAME=Без кода"});
    try {
        dm.NextOrderNumber(-3);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Для клиента не задан код");
    }
}

// The counter is read from the disk: a number given out by another program
// since the table was read is not given again.
TEST_F(OrderNumber, CounterIsReadFromDisk) {
    {
        // A second table on the same file plays the other program; its scope closes it before the
        // number is asked for, and 500 + 1 gives 0501.
        TDbfDataSet other;
        other.SetDatabaseName(f.Folder().string());
        other.SetTableName("CLIENTS.DBF");
        other.SetEncryptionKey(std::string(kFixedTableKey));
        other.Open();
        ASSERT_TRUE(other.Locate("ID", {TFieldValue(int64_t{1})}));
        other.Edit();
        other.FieldByName("ORDER_NUMB").SetAsInteger(500);
        other.Post();
    }
    EXPECT_EQ(dm.NextOrderNumber(0), "0001-0501");
}

}  // namespace
