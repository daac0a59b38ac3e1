// A whole day's exchange from a demo data folder against the reference
// server: the price list, descriptions and pictures come in, then two orders
// go out.
#include <gtest/gtest.h>

#include "ArchiveWriter.h"
#include "ExchangeTestSupport.h"
#include "SendingTestSupport.h"
#include "SessionTestSupport.h"
#include "common/MainWindowPort.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

// Exact match of a whole line, not a substring search.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Counts the refresh calls the exchange makes on the main window and keeps the filter names it
// adds, so the test can check that each happened and how often.
class TMainWindow : public TMainWindowPort {
public:
    void FillClients() override { ++clients; }
    void UpdatePriceDate() override { ++priceDates; }
    void AddFilterName(const std::string& name) override { filters.push_back(name); }
    int clients = 0;
    int priceDates = 0;
    std::vector<std::string> filters;
};

// A new order of the current client with `boxes` boxes (or pieces where the
// row has no box rule) on each record, closed under the name given.
std::string MakeOrder(TDM& dm, const std::map<int, int>& boxes, const std::string& name) {
    dm.NewOrder(false);
    for (const auto& [recNo, count] : boxes) {
        // Each key of boxes is a record number, reached through its bookmark string.
        dm.hdsOrder.GotoBookmark(std::to_string(recNo));
        const int box = dm.hdsOrder.FieldByName("BOX").AsInteger();
        // With BOX_MULT set and BOX of 12, a count of 2 stores ORDER 24; with the flag off or BOX
        // 0, the count is stored as pieces.
        const bool boxRule = dm.hdsOrder.FieldByName("BOX_MULT").AsBoolean() && box > 0;
        dm.hdsOrder.Edit();
        dm.hdsOrder.FieldByName("ORDER").SetAsInteger(boxRule ? count * box : count);
        dm.hdsOrder.Post();
    }
    // The number is read while the order is still current; RenameOrder then gives that order in
    // the orders data file the fixed name the test sends and checks.
    const std::string number = dm.CurrentOrder();
    dm.CloseCurrentOrder(false);
    sending_test::RenameOrder(dm.DataFile("orders"), number, name);
    return name;
}

}  // namespace

TEST(ExchangeWholeSession, ReceiveThenSendTwoOrders) {
    TSessionFixture f("s20", DemoInstallation(200));
    TDM& dm = f.DM();
    TMainWindow main;
    // Attached so the exchange's refresh calls reach the counters; it is detached after sending,
    // because main is declared after the fixture that owns dm and so is destroyed before it.
    dm.SetMainWindow(&main);

    // The supplier's side: what a first exchange brought into the demo folder.
    const fs::path price = dm.PriceFile();
    // The demo price file's bytes are zipped onto the server and the file itself is removed below,
    // so finding it again afterwards proves the exchange brought it.
    const std::string priceBytes = ReadFile(price);
    ASSERT_FALSE(priceBytes.empty());
    f.ServerText("info/params.inf", {"OLD_PERIOD=30", "HTTP_REST=True", "MIN_SUM=0"});
    f.ServerText("info/clients.inf", {"ID=1", "ADDRESS=г. Тверь, ул. Новая, д. 1"});
    // GET_FILE asks for readme.txt, which is placed under the server's in folder; the expected
    // result line "Получен файл readme.txt" depends on both.
    f.ServerText("info/1.inf", {"Password=demo", "GET_FILE=readme.txt"});
    f.ServerText("in/readme.txt", {"Файл для клиента"});
    WriteZip(f.ServerHome() / "prices" / "price.zip", {{price.filename().string(), priceBytes}});
    // The descriptions archive is built from the demo folder's own INFO.DBF and INFO.FPT.
    WriteZip(f.ServerHome() / "prices" / "info.zip",
             {{"INFO.DBF", ReadFile(f.Folder() / "INFO.DBF")},
              {"INFO.FPT", ReadFile(f.Folder() / "INFO.FPT")}});
    WriteZip(f.ServerHome() / "images" / "images1.zip", {{"1.png", "picture"}});
    fs::remove(price);

    // Both receiving actions run in one exchange.
    const TExchangeOutcome received = f.Run(ExchangeAction::GetPrice | ExchangeAction::GetInfo);
    ASSERT_EQ(received.result, TModalResult::Ok) << received.error;
    for (const char* line : {"Получен прайс-лист price", "Получен файл изображений images1.zip",
                             "Загружены описания", "Получен файл readme.txt"})
        EXPECT_TRUE(Has(received.resultLines, line)) << line;
    EXPECT_EQ(ReadFile(price), priceBytes);
    EXPECT_EQ(ReadFile(f.Folder() / "images" / "1.png"), "picture");
    EXPECT_TRUE(dm.hdsFilters.Active());
    EXPECT_FALSE(main.filters.empty());
    EXPECT_EQ(main.clients, 1);
    EXPECT_EQ(main.priceDates, 1);
    // Client 1's address from clients.inf must have reached the clients dataset.
    ASSERT_TRUE(dm.hdsClients.Locate("ID", {TFieldValue(int64_t{1})}));
    EXPECT_EQ(dm.hdsClients.FieldByName("ADDRESS").AsString(), "г. Тверь, ул. Новая, д. 1");
    const std::string log = f.Log();
    EXPECT_NE(log.find("Распаковка прайс-листа"), std::string::npos);
    EXPECT_NE(log.find("Результат обмена данными:\r\n   "), std::string::npos);

    // Two orders go out.
    const std::string first = MakeOrder(dm, {{3, 2}, {7, 5}}, "0001-0001");
    const std::string second = MakeOrder(dm, {{4, 1}}, "0001-0002");
    const TExchangeOutcome sent = f.Run(ExchangeAction::SendOrders);
    dm.SetMainWindow(nullptr);
    // On failure the message also lists every text the port showed, joined by "|"; gtest builds
    // this message only when the assertion fails.
    ASSERT_EQ(sent.result, TModalResult::Ok) << sent.error << [&] {
        std::string t;
        for (const auto& x : f.Port().Texts()) t += x + "|";
        return t;
    }();
    EXPECT_TRUE(Has(sent.resultLines, "Отправлен заказ " + first));
    EXPECT_TRUE(Has(sent.resultLines, "Отправлен заказ " + second));
    // A sent order must exist on the server and no longer be in the local orders folder.
    for (const std::string& name : {first, second}) {
        EXPECT_TRUE(fs::exists(f.ServerHome() / "orders" / (name + ".dbf"))) << name;
        EXPECT_FALSE(fs::exists(f.Folder() / "orders" / (name + ".dbf"))) << name;
    }
    // Exactly the two sent orders should have closed headers.
    int delivered = 0;
    for (const sending_test::THeader& h : sending_test::Headers(f.Folder()))
        if (h.closed) ++delivered;
    EXPECT_EQ(delivered, 2);
    // The packages went and the tmp folder is empty again.
    EXPECT_TRUE(fs::is_empty(f.Folder() / "tmp"));
}
