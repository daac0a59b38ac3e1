// The order lifecycle on a demo installation: new, open, close with its
// question, drop, copy and move, the check of the orders folder, the offer of
// unsent orders and the folders around them.
#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "engine/data/DbfDataSet.h"
#include "store/OrderFiles.h"
#include "tests/store/OrderTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a demo with 50 price rows and a started TDM. f is declared before dm, so it is
// built first, which matters because dm is bound to f.Create().
class OrderLifecycle : public ::testing::Test {
protected:
    TStoreFixture f{DemoInstallation(50)};
    TDM& dm = f.Create();

    // A new order with quantities in rows 3 and 7.
    std::string OrderWithQuantities() {
        // Rows 3 and 7 come back later as record numbers 3 and 7, holding 2 and 5, in Quantities.
        dm.NewOrder(false);
        SetQuantity(dm, 3, 2);
        SetQuantity(dm, 7, 5);
        return dm.CurrentOrder();
    }
    // The ordered quantities of a closed order by record number.
    std::map<int, int> Quantities(const std::string& number, const std::string& key = "") {
        TDbfDataSet t;
        t.SetDatabaseName((f / "orders").string());
        t.SetTableName(number + ".dbf");
        t.SetEncryptionKey(key);
        t.Open();
        std::map<int, int> result;
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("ORDER").AsInteger() != 0)
                result[t.RecNo()] = t.FieldByName("ORDER").AsInteger();
        return result;
    }
};

// Client 1's first order is numbered 0001-0001. Its table has the size of price.dbf and its ini
// names the client and the price list.
TEST_F(OrderLifecycle, NewOrderMakesTheSetAndOpensIt) {
    dm.NewOrder(false);
    const std::string number = dm.CurrentOrder();
    EXPECT_EQ(number, "0001-0001");
    EXPECT_TRUE(OrderFilesPresent(f, number));
    EXPECT_EQ(fs::file_size(OrderFile(f, number, ".dbf")), fs::file_size(f / "price.dbf"));
    // The records are the price file's bytes (opening for writing stamps the
    // header).
    EXPECT_EQ(ReadFileBytes(OrderFile(f, number, ".dbf")).substr(32),
              ReadFileBytes(f / "price.dbf").substr(32));
    TIniFile ini(OrderFile(f, number, ".ini"));
    EXPECT_EQ(ini.ReadInteger("Options", "ClientId", -1), 1);
    EXPECT_EQ(ini.ReadString("Options", "PriceName"), "price");
    EXPECT_EQ(ini.ReadString("Options", "PriceComm"), "Прайс-лист");
    EXPECT_FALSE(ini.ReadString("Options", "PriceDate").empty());
    // Windows-1251 on disk.
    EXPECT_NE(ReadFileBytes(OrderFile(f, number, ".ini")).find("\xcf\xf0\xe0\xe9\xf1"),
              std::string::npos);
    EXPECT_TRUE(dm.hdsOrder.Active());
    EXPECT_EQ(dm.hdsOrder.IndexName(), "NAME");
    EXPECT_EQ(dm.hdsOrder.RecordCount(), 50);
    // All three tags must be present in the new order's index.
    for (const char* tag : {"ORDER", "COUNTRY", "NAME"})
        EXPECT_NO_THROW(dm.hdsOrder.SetIndexName(tag));
    // Nothing but the set is left in the folder.
    EXPECT_EQ(OrdersFolderEntries(f),
              (std::vector<std::string>{number + ".cdx", number + ".dbf", number + ".ini"}));
}

// Cancel on the confirmation leaves no current order. Once price.dbf is renamed, NewOrder throws
// and leaves orders empty, and ClearPriceQuantities throws a shorter message.
TEST_F(OrderLifecycle, NewOrderStopsOnCancelAndWithoutPriceFile) {
    f.Port().Answer(MsgBox::IdCancel);
    dm.NewOrder(true);
    EXPECT_TRUE(dm.CurrentOrder().empty());
    EXPECT_EQ(f.Port().Boxes().at(0).text, "Начать новый заказ ?");
    fs::rename(f / "price.dbf", f / "price.bak");
    EXPECT_EQ(ErrorOf([&] { dm.NewOrder(false); }), "Прайс-лист не найден. Получите новый");
    EXPECT_TRUE(OrdersFolderEntries(f).empty());
    EXPECT_EQ(ErrorOf([&] { dm.ClearPriceQuantities(); }), "Прайс-лист не найден");
}

// With CLEARPRICE set to True, a quantity entered in the price list goes into the next order and
// is cleared from the list, so the order after that starts empty.
TEST_F(OrderLifecycle, ClearPriceTakesQuantitiesOnce) {
    int quantity = 0;
    {
        TDbfDataSet price;
        price.SetDatabaseName(f.Folder().string());
        price.SetTableName("price.dbf");
        price.Open();
        // Bookmark "4" is record 4, which is where Quantities finds the quantity afterwards.
        price.GotoBookmark("4");
        // A whole box, so that the box-multiple rule lets the cursor leave the row.
        const int box = price.FieldByName("BOX").AsInteger();
        // A row without a box size takes 9 instead.
        quantity = box > 0 ? box : 9;
        price.Edit();
        price.FieldByName("ORDER").SetAsInteger(quantity);
        price.Post();
    }
    SetParam(dm, "CLEARPRICE", "True");
    dm.NewOrder(false);
    const std::string first = dm.CurrentOrder();
    dm.CloseCurrentOrder(false);
    EXPECT_EQ(Quantities(first), (std::map<int, int>{{4, quantity}}));
    dm.NewOrder(false);
    const std::string second = dm.CurrentOrder();
    EXPECT_NE(first, second);
    dm.CloseCurrentOrder(false);
    EXPECT_TRUE(Quantities(second).empty());
}

// An order with no sum closes without a question. With quantities, the close asks to save: Cancel
// keeps the order open and returns false, No closes it and deletes its files, and Yes closes it
// and keeps them.
TEST_F(OrderLifecycle, CloseAsksOnlyAboutAnOrderWithASum) {
    dm.NewOrder(false);
    EXPECT_TRUE(dm.CloseCurrentOrder(true));
    EXPECT_TRUE(f.Port().Boxes().empty());

    struct TCase {
        int answer;
        bool result;
        bool stillOpen;
        bool filesKept;
    };
    for (const TCase c :
         {TCase{MsgBox::IdCancel, false, true, true}, TCase{MsgBox::IdNo, true, false, false},
          TCase{MsgBox::IdYes, true, false, true}}) {
        SCOPED_TRACE(c.answer);
        f.Port().Clear();
        const std::string number = OrderWithQuantities();
        f.Port().Answer(c.answer);
        EXPECT_EQ(dm.CloseCurrentOrder(true), c.result);
        ASSERT_EQ(f.Port().Boxes().size(), 1u);
        EXPECT_EQ(f.Port().Boxes()[0].text, "Заказ не отправлен. Сохранить ?");
        EXPECT_EQ(f.Port().Boxes()[0].flags, MsgBox::IconQuestion | MsgBox::YesNoCancel);
        EXPECT_EQ(dm.hdsOrder.Active(), c.stillOpen);
        EXPECT_EQ(dm.CurrentOrder().empty(), !c.stillOpen);
        EXPECT_EQ(OrderFilesPresent(f, number), c.filesKept);
        EXPECT_EQ(fs::exists(OrderFile(f, number, ".ini")), c.filesKept);
        // A cancelled close leaves the order open, so it is closed here before the next case makes
        // a new one.
        if (c.stillOpen) dm.CloseCurrentOrder(false);
    }
}

TEST_F(OrderLifecycle, OpenKeepsQuantitiesAndRefusesAnIncompleteSet) {
    const std::string number = OrderWithQuantities();
    dm.CloseCurrentOrder(false);
    // The name works with or without ".dbf". With 1 the order shows its 2 rows with quantities;
    // with 0 it shows all 50.
    dm.OpenOrder(number + ".dbf", 1);
    EXPECT_EQ(dm.CurrentOrder(), number);
    EXPECT_EQ(dm.hdsOrder.RecordCount(), 2);
    dm.OpenOrder(number, 0);
    EXPECT_EQ(dm.hdsOrder.RecordCount(), 50);
    dm.CloseCurrentOrder(false);

    // Without its ini the set is incomplete. Open, copy and move each refuse with the same
    // message, and no order is left current.
    fs::remove(OrderFile(f, number, ".ini"));
    const std::string expected = "Заказ не найден: " + number;
    EXPECT_EQ(ErrorOf([&] { dm.OpenOrder(number, 0); }), expected);
    EXPECT_EQ(ErrorOf([&] { dm.TransferOrder(number, 2, true, true); }), expected);
    EXPECT_EQ(ErrorOf([&] { dm.TransferOrder(number, 2, false, false); }), expected);
    EXPECT_TRUE(dm.CurrentOrder().empty());
}

// A copy keeps the original with client 1 and opens the copy as 0002-0001 for client 2. The move
// afterwards deletes all three files of the original and takes client 2's next number.
TEST_F(OrderLifecycle, CopyAndMoveOfTheCurrentOrder) {
    // Client 2 uses the same price list.
    const std::string number = OrderWithQuantities();
    const std::string copy = dm.TransferOrder(number, 2, true, true);
    EXPECT_EQ(copy, "0002-0001");
    EXPECT_EQ(dm.CurrentOrder(), copy);
    EXPECT_EQ(dm.hdsClients.FieldByName("ID").AsInteger(), 2);
    EXPECT_TRUE(OrderFilesPresent(f, number));
    EXPECT_EQ(dm.OrderClientId(number), 1);
    EXPECT_EQ(dm.OrderClientId(copy), 2);
    dm.CloseCurrentOrder(false);
    EXPECT_EQ(Quantities(copy), Quantities(number));

    dm.OpenOrder(number, 0);
    const std::string moved = dm.TransferOrder(number, 2, true, false);
    EXPECT_EQ(moved, "0002-0002");
    EXPECT_EQ(dm.CurrentOrder(), moved);
    dm.CloseCurrentOrder(false);
    EXPECT_FALSE(fs::exists(OrderFile(f, number, ".dbf")));
    EXPECT_FALSE(fs::exists(OrderFile(f, number, ".cdx")));
    EXPECT_FALSE(fs::exists(OrderFile(f, number, ".ini")));
    EXPECT_EQ(Quantities(moved), (std::map<int, int>{{3, 2}, {7, 5}}));
    EXPECT_EQ(dm.OrderClientId(moved), 2);
    // No notes or staging folders are left behind.
    EXPECT_EQ(OrdersFolderEntries(f).size(), 6u);
}

// TransferOrder's third argument turns on the check of the new client's access to the price list,
// and the fourth chooses copy over move.
TEST_F(OrderLifecycle, TransferRefusals) {
    const std::string number = OrderWithQuantities();
    // Client 3 has only "price3".
    EXPECT_EQ(ErrorOf([&] { dm.TransferOrder(number, 3, true, false); }),
              "У нового клиента нет доступа к данному прайс-листу");
    EXPECT_TRUE(dm.CurrentOrder().empty());  // a moved current order stays closed
    EXPECT_TRUE(OrderFilesPresent(f, number));
    EXPECT_EQ(ErrorOf([&] { dm.TransferOrder(number, 99, true, true); }),
              "Не найден клиент с кодом 99");
    // The three files of the order are all that remain, so neither refusal left anything behind.
    EXPECT_EQ(OrdersFolderEntries(f).size(), 3u);
    // Without the check the move goes through.
    const std::string moved = dm.TransferOrder(number, 3, false, false);
    EXPECT_EQ(moved, "0003-0001");
    EXPECT_EQ(dm.OrderClientId(moved), 3);
}

// The padded name with ".dbf" still finds the set, and the read-only ini is deleted as well. An
// empty name drops the current order and closes it.
TEST_F(OrderLifecycle, DropOrderDeletesReadOnlyFiles) {
    const std::string number = OrderWithQuantities();
    dm.CloseCurrentOrder(false);
    fs::permissions(OrderFile(f, number, ".ini"), fs::perms::owner_read);
    dm.DropOrder(" " + number + ".dbf ");
    EXPECT_TRUE(fs::is_empty(f / "orders"));
    const std::string current = OrderWithQuantities();
    dm.DropOrder("");
    EXPECT_TRUE(dm.CurrentOrder().empty());
    EXPECT_FALSE(dm.hdsOrder.Active());
    EXPECT_TRUE(fs::is_empty(f / "orders"));
    (void)current;
}

// An empty order is removed; a damaged one is moved into the quarantine
// folder whole, never deleted.
TEST_F(OrderLifecycle, CheckOrdersRemovesEmptyAndSetsDamagedAside) {
    // Five orders are made: a kept one with quantities, an empty closed one, one whose table is
    // overwritten, one whose index is overwritten, and an empty one left open.
    const std::string kept = OrderWithQuantities();
    dm.CloseCurrentOrder(false);
    dm.NewOrder(false);
    const std::string empty = dm.CurrentOrder();
    dm.CloseCurrentOrder(false);
    const std::string damaged = OrderWithQuantities();
    dm.CloseCurrentOrder(false);
    const std::string lostIndex = OrderWithQuantities();
    dm.CloseCurrentOrder(false);
    dm.NewOrder(false);  // open and empty: in use, not checked
    const std::string open = dm.CurrentOrder();
    WriteFileBytes(OrderFile(f, damaged, ".dbf"), "not a table");
    WriteFileBytes(OrderFile(f, lostIndex, ".cdx"), std::string(1024, '\x7f'));

    f.Port().Clear();
    // Only the damaged table brings a warning. The empty closed order is removed, the open one is
    // skipped, and the one with a bad index is repaired in place.
    dm.CheckOrders();
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    EXPECT_EQ(f.Port().Boxes()[0].text,
              "Заказ №" + damaged + " поврежден и перемещен в папку поврежденных заказов: " +
                  (f / "damaged" / (damaged + ".dbf")).string());
    EXPECT_EQ(f.Port().Boxes()[0].flags, MsgBox::IconWarning | MsgBox::Ok);
    EXPECT_TRUE(OrderFilesPresent(f, kept));
    EXPECT_TRUE(OrderFilesPresent(f, open));
    EXPECT_FALSE(fs::exists(OrderFile(f, empty, ".dbf")));
    EXPECT_FALSE(fs::exists(OrderFile(f, damaged, ".ini")));
    EXPECT_FALSE(fs::exists(OrderFile(f, damaged, ".dbf")));
    EXPECT_EQ(ReadFileBytes(f / "damaged" / (damaged + ".dbf")), "not a table");
    EXPECT_TRUE(fs::exists(f / "damaged" / (damaged + ".ini")));
    EXPECT_TRUE(fs::exists(f / "damaged" / (damaged + ".cdx")));
    // An index that does not fit its table is made anew: the order stays.
    EXPECT_TRUE(OrderFilesPresent(f, lostIndex));
    EXPECT_EQ(Quantities(lostIndex), (std::map<int, int>{{3, 2}, {7, 5}}));
}

// After TDM is destroyed, the empty order's table is gone and the set of the saved full order
// remains.
TEST_F(OrderLifecycle, EmptyOrderIsGoneAtTheEnd) {
    dm.NewOrder(false);
    const std::string empty = dm.CurrentOrder();
    const std::string full = [&] {
        dm.CloseCurrentOrder(false);
        return OrderWithQuantities();
    }();
    f.Port().Answer(MsgBox::IdYes);
    dm.CloseCurrentOrder(true);
    f.Destroy();
    EXPECT_FALSE(fs::exists(OrderFile(f, empty, ".dbf")));
    EXPECT_TRUE(OrderFilesPresent(f, full));
}

// With NUMB_MASK "cn", client 1's first order is "11". A counter set to 9 wraps on the next order,
// and the number skips one that is already in the folder.
TEST_F(OrderLifecycle, CounterThatWentRoundPassesOverOrdersInTheFolder) {
    SetParam(dm, "NUMB_MASK", "cn");
    const std::string first = OrderWithQuantities();  // 11
    dm.CloseCurrentOrder(false);
    SetClientField(dm, 1, "ORDER_NUMB", "9");
    dm.NewOrder(false);  // 9+1 wraps to 1: "11" is taken, so "12"
    EXPECT_EQ(first, "11");
    EXPECT_EQ(dm.CurrentOrder(), "12");
    // The first order's quantities are intact, so the new order did not overwrite its files.
    EXPECT_EQ(Quantities(first), (std::map<int, int>{{3, 2}, {7, 5}}));
}

// With no orders nothing is asked and false comes back. With one unsent order, Cancel returns
// false, while OK calls ChooseOrder and opens the order it returns.
TEST_F(OrderLifecycle, OfferUnsentOrders) {
    EXPECT_FALSE(dm.OfferUnsentOrders());
    EXPECT_TRUE(f.Port().Boxes().empty());
    const std::string number = OrderWithQuantities();
    dm.CloseCurrentOrder(false);
    f.Port().Answer(MsgBox::IdCancel);
    EXPECT_FALSE(dm.OfferUnsentOrders());
    EXPECT_EQ(f.Port().Boxes().back().text, "Найдено неотправленных заказов: 1. Открыть их ?");
    // Replacing ChooseOrder lets the test decide which order is chosen.
    dm.ChooseOrder = [&] { return number; };
    f.Port().Answer(MsgBox::IdOk);
    EXPECT_TRUE(dm.OfferUnsentOrders());
    EXPECT_EQ(dm.CurrentOrder(), number);
}

// HasOrders sees any file in orders, and HasUserFiles counts files in out but not an empty
// subfolder. ClearTmpFolder empties tmp, including a read-only file.
TEST_F(OrderLifecycle, FoldersAroundTheOrders) {
    EXPECT_FALSE(dm.HasOrders());
    EXPECT_FALSE(dm.HasUserFiles());
    WriteFileBytes(f / "orders" / "X.DBF", "");
    EXPECT_TRUE(dm.HasOrders());
    fs::create_directories(f / "out" / "sub");
    EXPECT_FALSE(dm.HasUserFiles());
    WriteFileBytes(f / "out" / "letter.txt", "x");
    EXPECT_TRUE(dm.HasUserFiles());
    WriteFileBytes(f / "tmp" / "a.zip", "x");
    WriteFileBytes(f / "tmp" / "b", "x");
    fs::permissions(f / "tmp" / "b", fs::perms::owner_read);
    dm.ClearTmpFolder();
    EXPECT_TRUE(fs::is_empty(f / "tmp"));
}

// What a crash leaves in the orders folder is finished or rolled back at
// the next start.
TEST_F(OrderLifecycle, StartFinishesWhatACrashLeft) {
    // moved is the order whose move is cut short. staged supplies the files for the staged order
    // 0001-0077.
    const std::string moved = OrderWithQuantities();
    const std::string staged = [&] {
        dm.CloseCurrentOrder(false);
        return OrderWithQuantities();
    }();
    dm.CloseCurrentOrder(false);
    const fs::path orders = f / "orders";
    // A move cut after its first rename.
    fs::rename(orders / (moved + ".cdx"), orders / "0002-0009.cdx");
    // The note holds the operation, the source order and the target client, one per line. With the
    // cdx already renamed, the start must finish the move to 0002-0009.
    WriteFileBytes(orders / "0002-0009.job", "move\r\n" + moved + "\r\n2\r\n");
    // A new order staged whole and noted, of which one part is in place.
    fs::create_directories(orders / "0001-0077.new");
    for (const char* ext : {".dbf", ".ini"})
        fs::copy_file(orders / (staged + ext),
                      orders / "0001-0077.new" / ("0001-0077" + std::string(ext)));
    fs::copy_file(orders / (staged + ".cdx"), orders / "0001-0077.cdx");
    // A "create" note with its staging folder lets the start complete 0001-0077 from the staged
    // dbf and ini plus the cdx already in place.
    WriteFileBytes(orders / "0001-0077.job", "create\r\n");
    // A staging folder without a note, and what a drop cut short left.
    fs::create_directories(orders / "0001-0078.new");
    WriteFileBytes(orders / "0001-0078.new" / "0001-0078.dbf", "half");
    WriteFileBytes(orders / "0001-0079.cdx", "x");
    WriteFileBytes(orders / "0001-0079.ini", "x");

    f.Create();
    std::vector<std::string> expected{"0001-0077.cdx", "0001-0077.dbf", "0001-0077.ini",
                                      "0002-0009.cdx", "0002-0009.dbf", "0002-0009.ini",
                                      staged + ".cdx", staged + ".dbf", staged + ".ini"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(OrdersFolderEntries(f), expected);
    // The finished move belongs to client 2 and kept the quantities of rows 3 and 7.
    EXPECT_EQ(f.DM().OrderClientId("0002-0009"), 2);
    EXPECT_EQ(Quantities("0002-0009"), (std::map<int, int>{{3, 2}, {7, 5}}));
    // The completed order opens, and with 1 it shows the two rows with quantities copied from
    // staged.
    f.DM().OpenOrder("0001-0077", 1);
    EXPECT_EQ(f.DM().hdsOrder.RecordCount(), 2);
}

}  // namespace
