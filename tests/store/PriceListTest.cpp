// Client prices on the order table: the formula with its variables, the
// calculated fields, the running totals, the box rule, the protection key,
// the list of a client's price lists and formulas that fail.

#include <gtest/gtest.h>

#include "common/DataSetHelpers.h"
#include "common/Exceptions.h"
#include "engine/base/Exception.h"
#include "store/PriceNames.h"
#include "tests/store/PriceTestSupport.h"
#include "tests/store/StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(PriceNames, ItemsQuotesAndTrailingComma) {
    const struct {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"price=Прайс-лист", {"price=Прайс-лист"}},
        {"a=One, \"b=Two words\"", {"a=One", "b=Two words"}},
        {"a=Two words", {"a=Two", "words"}},
        {"\"a=x,y\",b=z", {"a=x,y", "b=z"}},
        {"\"a=say \"\"hi\"\"\"", {"a=say \"hi\""}},
        {"a=1,", {"a=1", ""}},
        {"a=1,,b=2", {"a=1", "", "b=2"}},
        {"  a=1 ,\tb=2  ", {"a=1", "b=2"}},
        {"\"a=unclosed", {"a=unclosed"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitPriceNameItems(c.text), c.items) << c.text;

    const auto names =
        ParsePriceNames("price=Основной, \"price3=Для постоянных клиентов\", plain, x=a=b");
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].fileName, "price");
    EXPECT_EQ(names[0].description, "Основной");
    EXPECT_EQ(names[1].fileName, "price3");
    EXPECT_EQ(names[1].description, "Для постоянных клиентов");
    EXPECT_EQ(names[2].fileName, "");
    EXPECT_EQ(names[2].description, "plain");
    EXPECT_EQ(names[3].fileName, "x");
    EXPECT_EQ(names[3].description, "a=b");
}

class PriceList : public ::testing::Test {
protected:
    PriceList() : f_(DemoInstallation(40)) {
        TDM& dm = f_.Create();
        dm.SetMainWindow(&window_);
        dm.SetCurrentClient(1);
    }
    TDM& DM() { return f_.DM(); }

    // Goes to row recNo of the order and sets its fields (posted).
    void SetRow(int recNo, const std::vector<std::pair<std::string, std::string>>& values) {
        TDbfDataSet& order = DM().hdsOrder;
        order.First();
        while (order.RecNo() != recNo && !order.Eof()) order.Next();
        ASSERT_EQ(order.RecNo(), recNo);
        order.Edit();
        for (const auto& [field, value] : values) order.FieldByName(field).SetAsString(value);
        order.Post();
    }
    double Field(const char* name) { return DM().hdsOrder.FieldByName(name).AsFloat(); }

    TStoreFixture f_;
    TRecordingWindow window_;
};

TEST_F(PriceList, FormulaWithMarkupAndDiscount) {
    SetClientFields(DM(), {{"PRICE_EXPR", "ROUND(PRICE*FORCOUNT_K,2)"}, {"FORCOUNT", "10"}});
    OpenPriceAsOrder(DM());
    SetRow(1, {{"PRICE", "100"}});
    EXPECT_DOUBLE_EQ(Field("PRICE_FOR"), 110.00);
    // The markup reaches the formula through the cache, taken when the
    // current client is saved.
    SetClientFields(DM(), {{"FORCOUNT", "-5"}});
    DM().hdsOrder.Refresh();
    EXPECT_DOUBLE_EQ(Field("PRICE_FOR"), 95.00);
    // DELAY is read when the formula runs.
    SetClientFields(DM(), {{"PRICE_EXPR", "PRICE+DELAY"}, {"DELAY", "7"}});
    DM().Recount(true, true);
    DM().hdsOrder.Refresh();
    EXPECT_DOUBLE_EQ(Field("PRICE_FOR"), 107.00);
}

TEST_F(PriceList, RetailPriceAndStockText) {
    SetClientFields(DM(), {{"PRICE_EXPR", "PRICE"}, {"RET_FORCT", "20"}});
    OpenPriceAsOrder(DM());
    SetRow(1, {{"PRICE", "10"}});
    EXPECT_DOUBLE_EQ(Field("PRICE_RET"), 12.00);
    SetClientFields(DM(), {{"RET_FORCT", "0"}, {"PRICE_EXPR", "PRICE/3"}});
    DM().Recount(true, true);
    DM().hdsOrder.Refresh();
    EXPECT_DOUBLE_EQ(Field("PRICE_RET"), 3.33);

    const struct {
        const char* rest;
        const char* shown;
    } cases[] = {{"3", "+++"}, {"0", ""}, {"-1", ""}, {"15", "++++++++++"}, {"10", "++++++++++"}};
    for (const auto& c : cases) {
        SetRow(2, {{"REST", c.rest}});
        EXPECT_EQ(DM().hdsOrder.FieldByName("REST_STR").AsString(), c.shown) << c.rest;
    }
}

TEST_F(PriceList, QuantityPostsKeepTheTotals) {
    SetClientFields(DM(), {{"PRICE_EXPR", "PRICE"}});
    OpenPriceAsOrder(DM());
    // Nothing ordered in the copy.
    DM().hdsOrder.First();
    while (!DM().hdsOrder.Eof()) {
        if (Field("ORDER") != 0) SetRow(DM().hdsOrder.RecNo(), {{"ORDER", "0"}});
        DM().hdsOrder.Next();
    }
    DM().Recount(true, true);
    DM().SetOrderedLines(0);
    EXPECT_EQ(DM().RecordCountTotal(), 40);
    EXPECT_EQ(window_.Last("RecordCount:"), "40 позиций");
    EXPECT_EQ(window_.Last("Panel4:"), "Сумма: 0.00 р.");

    SetRow(3, {{"PRICE", "2.50"}});
    const size_t panelWrites = window_.Count("Panel");
    SetRow(3, {{"ORDER", "5"}});
    EXPECT_DOUBLE_EQ(DM().OrderSumTotal(), 12.50);
    EXPECT_EQ(DM().OrderedLinesTotal(), 1);
    EXPECT_EQ(window_.Last("Panel4:"), "Сумма: 12.50 р.");
    EXPECT_EQ(window_.Last("Panel5:"), "Позиций: 1");
    EXPECT_EQ(window_.Count("Panel"), panelWrites + 2);
    EXPECT_DOUBLE_EQ(Field("SUM"), 12.50);

    // A post that changes nothing writes nothing to the window.
    SetRow(3, {{"ORDER", "5"}});
    EXPECT_EQ(window_.Count("Panel"), panelWrites + 2);

    SetRow(3, {{"ORDER", "0"}});
    EXPECT_DOUBLE_EQ(DM().OrderSumTotal(), 0);
    EXPECT_EQ(DM().OrderedLinesTotal(), 0);
    EXPECT_EQ(window_.Last("Panel4:"), "Сумма: 0.00 р.");

    // Recount agrees with what the posts kept.
    SetRow(4, {{"PRICE", "1.25"}, {"ORDER", "4"}});
    const double kept = DM().OrderSumTotal();
    DM().Recount(true, true);
    EXPECT_DOUBLE_EQ(DM().OrderSumTotal(), kept);
    EXPECT_DOUBLE_EQ(kept, 5.00);
}

// Recount gives the same totals whatever the order and the filter.
TEST_F(PriceList, RecountInEveryOrder) {
    SetClientFields(DM(), {{"PRICE_EXPR", "PRICE*2"}});
    OpenPriceAsOrder(DM(), "tagged", false);
    for (int recNo : {3, 7, 8, 20}) SetRow(recNo, {{"ORDER", std::to_string(recNo)}});
    double expected = 0;
    int ordered = 0;
    for (DM().hdsOrder.First(); !DM().hdsOrder.Eof(); DM().hdsOrder.Next()) {
        expected += Field("ORDER") * Field("PRICE") * 2;
        ordered += Field("ORDER") > 0;
    }
    ASSERT_GE(ordered, 4);
    for (const char* tag : {"NAME", "ORDER", "COUNTRY", ""}) {
        DM().hdsOrder.SetIndexName(tag);
        DM().Recount(true, true);
        EXPECT_NEAR(DM().OrderSumTotal(), expected, 1e-6) << tag;
        EXPECT_EQ(DM().RecordCountTotal(), std::string(tag) == "ORDER" ? ordered : 40) << tag;
    }
    // Deleted rows and the record filter count too.
    DM().hdsOrder.SetIndexName("NAME");
    SetTableFilter(DM().hdsOrder, "ORDER>0");
    DM().hdsOrder.First();
    const double deleted = Field("ORDER") * Field("PRICE") * 2;
    DM().hdsOrder.Delete();
    DM().Recount(true, true);
    EXPECT_EQ(DM().RecordCountTotal(), ordered - 1);
    EXPECT_NEAR(DM().OrderSumTotal(), expected - deleted, 1e-6);
}

TEST_F(PriceList, BoxMultipleStopsTheCursor) {
    OpenPriceAsOrder(DM());
    const struct {
        const char* box;
        const char* mult;
        const char* order;
        bool stops;
    } cases[] = {
        {"12", "T", "10", true}, {"12", "T", "24", false}, {"12", "F", "10", false},
        {"0", "T", "10", false}, {"12", "T", "0", false},
    };
    for (const auto& c : cases) {
        SetRow(2, {{"BOX", c.box}, {"BOX_MULT", c.mult}, {"ORDER", c.order}});
        f_.Port().Clear();
        if (c.stops) {
            EXPECT_THROW(DM().hdsOrder.Next(), EAbort) << c.box << c.mult << c.order;
            EXPECT_EQ(DM().hdsOrder.RecNo(), 2);
            ASSERT_EQ(f_.Port().Boxes().size(), 1u);
            EXPECT_EQ(f_.Port().Boxes()[0].text, "Заказ должен быть кратен 12");
            // The quantity itself is stored; a right one lets the cursor go.
            EXPECT_EQ(DM().hdsOrder.FieldByName("ORDER").AsInteger(), 10);
            DM().hdsOrder.Edit();
            DM().hdsOrder.FieldByName("ORDER").SetAsInteger(0);
            DM().hdsOrder.Post();
            EXPECT_NO_THROW(DM().hdsOrder.Next());
        } else {
            EXPECT_NO_THROW(DM().hdsOrder.Next()) << c.box << c.mult << c.order;
            EXPECT_TRUE(f_.Port().Boxes().empty());
        }
    }
}

TEST_F(PriceList, ProtectionKeyOfTheClients) {
    // Client 3's list is enciphered with its password.
    DM().SetCurrentClient(3);
    EXPECT_EQ(DM().GetPriceKey(), "vasiliev");
    OpenPriceAsOrder(DM());
    EXPECT_GT(DM().hdsOrder.RecordCount(), 0);
    DM().hdsOrder.Close();

    // CRYPTPRICE with an empty password: PARAMS.PRICE_PASS, then nothing.
    SetClientFields(DM(), {{"PASSWORD", ""}});
    EXPECT_EQ(DM().GetPriceKey(3), "");
    DM().hdsParams.Edit();
    DM().hdsParams.FieldByName("PRICE_PASS").SetAsString("common");
    DM().hdsParams.Post();
    EXPECT_EQ(DM().GetPriceKey(3), "common");
    EXPECT_EQ(DM().GetPriceKey(1), "common");
    // A wrong key: the table does not open, the engine says why.
    EXPECT_THROW(OpenPriceAsOrder(DM()), Exception);
    EXPECT_FALSE(DM().hdsOrder.Active());

    try {
        DM().GetPriceKey(77);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Не найден клиент с кодом 77");
    }
}

TEST_F(PriceList, FormulasThatFail) {
    const struct {
        const char* formula;
        const char* message;
    } openFails[] = {
        {"PRICE*", nullptr},
        {"NAME", "A number value is required but invalid"},
        {"PRICE/0", nullptr},
        {"NOSUCHFIELD*2", nullptr},
    };
    for (const auto& c : openFails) {
        SetClientFields(DM(), {{"PRICE_EXPR", c.formula}});
        try {
            OpenPriceAsOrder(DM());
            FAIL() << c.formula;
        } catch (const Exception& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message) << c.formula;
            }
        }
        EXPECT_FALSE(DM().hdsOrder.Active()) << c.formula;
    }

    // A formula that fails on one row only: the order opens, Recount says
    // so once, the row reads no price, the others theirs.
    SetClientFields(DM(), {{"PRICE_EXPR", "PRICE/(RECNO()-5)"}});
    OpenPriceAsOrder(DM());
    try {
        DM().Recount(true, true);
        FAIL();
    } catch (const EDbfExpression& e) {
        EXPECT_NE(std::string(e.what()).find("ivision by zero"), std::string::npos) << e.what();
    }
    EXPECT_EQ(DM().RecordCountTotal(), 40);
    EXPECT_NO_THROW(DM().Recount(true, true));
    SetRow(5, {{"ORDER", "1"}});
    EXPECT_DOUBLE_EQ(Field("PRICE_FOR"), 0);
    SetRow(6, {{"PRICE", "3"}});
    EXPECT_DOUBLE_EQ(Field("PRICE_FOR"), 3);

    // The formula changed into one that does not compile (or gives text)
    // while the order is open: one message, then rows without a price and
    // no further message from recounts or filters.
    for (const char* formula : {"PRICE*(", "NAME"}) {
        SetClientFields(DM(), {{"PRICE_EXPR", formula}});
        EXPECT_THROW(DM().Recount(true, true), Exception) << formula;
        EXPECT_NO_THROW(DM().Recount(true, true)) << formula;
        EXPECT_NO_THROW(DM().SetFilter(0, "")) << formula;
        DM().hdsOrder.Refresh();
        EXPECT_DOUBLE_EQ(Field("PRICE_FOR"), 0) << formula;
        EXPECT_TRUE(DM().hdsOrder.Active());
    }
    SetClientFields(DM(), {{"PRICE_EXPR", "PRICE"}});
    DM().Recount(true, true);
    DM().hdsOrder.Refresh();
    EXPECT_DOUBLE_EQ(Field("PRICE_FOR"), Field("PRICE"));
}

// A price list cut short opens with the engine's error and nothing else.
TEST_F(PriceList, TruncatedPriceList) {
    const fs::path copy = DM().DataFolder() / "orders" / "cut.dbf";
    fs::copy_file(DM().PriceFile(), copy);
    fs::resize_file(copy, 100);
    DM().hdsOrder.SetTableName("cut.dbf");
    DM().hdsOrder.SetEncryptionKey("");
    EXPECT_THROW(DM().hdsOrder.Open(), Exception);
    EXPECT_FALSE(DM().hdsOrder.Active());
    EXPECT_EQ(DM().RecordCountTotal(), 0);
    EXPECT_NO_THROW(DM().Recount(true, true));
}

TEST_F(PriceList, PriceFileAndDescriptions) {
    EXPECT_EQ(DM().PriceFile().filename(), "price.dbf");
    EXPECT_GT(DM().PriceDate(), 0);
    SetClientFields(DM(), {{"PRICE_NAME", " nothing.txt "}});
    EXPECT_EQ(DM().PriceFile().filename(), "nothing.dbf");
    EXPECT_EQ(DM().PriceDate(), 0);
    // Folder parts of the name never lead out of the data folder.
    for (const char* name : {"../../etc/passwd", "..\\..\\secret.txt", "/tmp/x"}) {
        SetClientFields(DM(), {{"PRICE_NAME", name}});
        EXPECT_EQ(DM().PriceFile().parent_path(), DM().DataFolder()) << name;
    }
    SetClientFields(DM(), {{"PRICE_NAME", "price"}});

    OpenPriceAsOrder(DM());
    DM().OpenDescriptions();
    EXPECT_TRUE(DM().hdsInfo.Active());
    EXPECT_EQ(window_.Last("Descriptions:"), "shown");
    DM().hdsOrder.Close();
    EXPECT_FALSE(DM().hdsInfo.Active());
    EXPECT_EQ(window_.Last("Descriptions:"), "hidden");
}

}  // namespace
