// Quick order against a real open order: matching by code and article with
// the zero-padding rule, the box rule and duplicates, the batch write with
// its totals, replace and add, the all-or-nothing undo, and the round trip
// from an order table exported as DBF.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/data/DbfDataSet.h"
#include "engine/data/TableHandler.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxTag.h"
#include "store/QuickOrder.h"
#include "store/QuickOrderFiles.h"
#include "store/QuickOrderMatch.h"
#include "tests/store/OrderTestSupport.h"
#include "tests/store/PriceTestSupport.h"

namespace {

class QuickOrder : public ::testing::Test {
protected:
    QuickOrder() : f_(DemoInstallation(40)) {
        TDM& dm = f_.Create();
        dm.SetMainWindow(&window_);
        dm.SetCurrentClient(1);
        SetClientFields(dm, {{"PRICE_EXPR", "PRICE*2"}});
        dm.NewOrder(false);
        // Known rows; every other row keeps its zero-padded demo code.
        SetRow(1, {{"ID", "00000000012"},
                   {"ARTICLE", "AB-1"},
                   {"PRICE", "2.50"},
                   {"BOX", "1"},
                   {"BOX_MULT", "F"},
                   {"ORDER", "0"}});
        SetRow(2, {{"ID", "00000000013"},
                   {"ARTICLE", "ab 2"},
                   {"PRICE", "10"},
                   {"BOX", "12"},
                   {"BOX_MULT", "T"},
                   {"ORDER", "0"}});
        SetRow(3, {{"ID", "00000000014"},
                   {"ARTICLE", "X"},
                   {"PRICE", "1"},
                   {"BOX", "12"},
                   {"BOX_MULT", "F"},
                   {"ORDER", "0"}});
        for (int recNo = 4; recNo <= 40; ++recNo) SetRow(recNo, {{"ORDER", "0"}});
        dm.Recount(true, true);
        dm.SetOrderedLines(0);
        dm.hdsOrder.First();
    }
    TDM& DM() { return f_.DM(); }

    void SetRow(int recNo, const std::vector<std::pair<std::string, std::string>>& values) {
        TDbfDataSet& order = DM().hdsOrder;
        order.GotoBookmark(std::to_string(recNo));
        order.Edit();
        for (const auto& [field, value] : values) order.FieldByName(field).SetAsString(value);
        order.Post();
    }
    void SetIds(const std::function<std::string(int)>& id) {
        for (int recNo = 1; recNo <= 40; ++recNo) SetRow(recNo, {{"ID", id(recNo)}});
        DM().hdsOrder.First();
    }
    int Quantity(int recNo) {
        TDbfDataSet& order = DM().hdsOrder;
        const TBookmark mark = order.GetBookmark();
        order.GotoBookmark(std::to_string(recNo));
        const int quantity = order.FieldByName("ORDER").AsInteger();
        order.GotoBookmark(mark);
        return quantity;
    }
    TQuickOrderPreview Match(const std::string& text, TQuickOrderKey key = TQuickOrderKey::Id,
                             TQuickOrderMode mode = TQuickOrderMode::Add) {
        return MatchQuickOrder(DM(), ParseQuickOrderText(text), key, mode);
    }

    // The window outlives the data module, which writes to it as it goes.
    TRecordingWindow window_;
    TStoreFixture f_;
};

struct TMatchCase {
    const char* text;
    int recNo;  // 0: refused
    std::string_view reason;
};

void ExpectMatches(const std::vector<TMatchCase>& cases,
                   const std::function<TQuickOrderPreview(const std::string&)>& match) {
    for (const TMatchCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TQuickOrderPreview preview = match(c.text);
        ASSERT_EQ(preview.lines.size(), 1u);
        const TQuickOrderLine& line = preview.lines[0];
        EXPECT_EQ(line.found, c.reason.empty());
        EXPECT_EQ(line.reason, c.reason);
        if (c.reason.empty() || c.reason != kReasonCodeNotFound) {
            EXPECT_EQ(line.recNo, c.recNo);
        } else {
            EXPECT_EQ(line.recNo, 0);
        }
    }
}

TEST_F(QuickOrder, ZeroPaddedCodesMatchWithOrWithoutTheirZeros) {
    auto match = [&](const std::string& text) { return Match(text); };
    ExpectMatches(
        {
            {"00000000012;1", 1, ""},
            {"12;1", 1, ""},
            {"012;1", 1, ""},
            {"000000000012;1", 1, ""},  // more zeros than the width
            {"  13   12", 2, ""},
            {"14\t1", 3, ""},
            {"99999;1", 0, kReasonCodeNotFound},
            {"123456789012;1", 0, kReasonCodeNotFound},  // wider than the codes
            {"x12;1", 0, kReasonCodeNotFound},
            {"12;abc", 1, kReasonNotANumber},
            {"12;-1", 1, kReasonNegative},
            {"12;1,5", 1, kReasonFraction},
            {"12;1000000", 1, kReasonTooLarge},
            {"12;2,0", 1, ""},
            {"13;5", 2, "не кратно упаковке 12"},
            {"13;24", 2, ""},
            {"14;5", 3, ""},  // BOX without BOX_MULT
        },
        match);
}

TEST_F(QuickOrder, PlainNumbersLoseLeadingZerosOtherCodesMatchAsTheyStand) {
    SetIds([](int recNo) { return std::to_string(100 + recNo); });
    auto match = [&](const std::string& text) { return Match(text); };
    ExpectMatches(
        {
            {"101;1", 1, ""},
            {"0101;1", 1, ""},
            {"00000000101;1", 1, ""},
            {"1;1", 0, kReasonCodeNotFound},
        },
        match);

    // One code with letters: the codes are not numbers, so only the same
    // text matches.
    SetIds([](int recNo) {
        return recNo == 5
                   ? std::string("0A12")
                   : std::string(11 - std::to_string(recNo).size(), '0') + std::to_string(recNo);
    });
    ExpectMatches(
        {
            {"00000000001;1", 1, ""},
            {"1;1", 0, kReasonCodeNotFound},
            {"0a12;1", 5, ""},  // letter case is ignored
            {"A12;1", 0, kReasonCodeNotFound},
        },
        match);
}

TEST_F(QuickOrder, ArticlesMatchIgnoringCase) {
    EXPECT_TRUE(QuickOrderHasArticle(DM()));
    auto match = [&](const std::string& text) { return Match(text, TQuickOrderKey::Article); };
    ExpectMatches(
        {
            {"ab-1;3", 1, ""},
            {"AB 2 12", 2, ""},                // an article with a blank
            {"12;3", 0, kReasonCodeNotFound},  // codes are not articles
        },
        match);
}

TEST_F(QuickOrder, PreviewShowsNamePriceAndTheRowsSum) {
    SetRow(1, {{"NAME", "Болт М6"}});
    const TQuickOrderPreview preview = Match("Код;Кол-во\n12;2\nнет;1\n13;6\n12;3\n13;6\n13;1,5\n");
    ASSERT_EQ(preview.lines.size(), 6u);
    EXPECT_EQ(preview.FoundLines(), 4);
    EXPECT_EQ(preview.RefusedLines(), 2);
    EXPECT_EQ(preview.lines[0].line, 2);
    EXPECT_EQ(preview.lines[0].name, "Болт М6");
    EXPECT_DOUBLE_EQ(preview.lines[0].price, 5.00);
    EXPECT_EQ(preview.lines[0].quantity, 2);
    EXPECT_EQ(preview.lines[0].rowQuantity, 5);  // 2 + 3
    EXPECT_EQ(preview.lines[1].reason, kReasonCodeNotFound);
    // 6 and 6 are two boxes of 12 together, though neither is alone.
    EXPECT_TRUE(preview.lines[2].found);
    EXPECT_EQ(preview.lines[2].rowQuantity, 12);
    EXPECT_DOUBLE_EQ(preview.lines[2].price, 20.00);
    ASSERT_EQ(preview.rows.size(), 2u);
    EXPECT_EQ(preview.rows[0].recNo, 1);
    EXPECT_EQ(preview.rows[0].listQuantity, 5);
    EXPECT_EQ(preview.rows[1].recNo, 2);
    EXPECT_EQ(preview.rows[1].listQuantity, 12);
    EXPECT_EQ(preview.RefusedText(), "нет\t1\n13\t1,5\n");
    // A line refused for its quantity still shows its row.
    EXPECT_EQ(preview.lines[5].reason, kReasonFraction);
    EXPECT_EQ(preview.lines[5].recNo, 2);
    EXPECT_DOUBLE_EQ(preview.lines[5].price, 20.00);
    // Matching wrote nothing.
    EXPECT_EQ(Quantity(1), 0);
}

TEST_F(QuickOrder, GarbageFindsNothing) {
    std::string garbage;
    for (int i = 0; i < 20000; ++i) garbage += static_cast<char>((i * 7919 + i / 13) % 256);
    const TQuickOrderPreview preview = Match(garbage);
    EXPECT_FALSE(preview.lines.empty());
    EXPECT_EQ(preview.FoundLines(), 0);
    EXPECT_TRUE(preview.rows.empty());
}

TEST_F(QuickOrder, RowRulesApplyToTheSumWithWhatTheRowHolds) {
    SetRow(2, {{"ORDER", "12"}});
    SetRow(1, {{"ORDER", "999990"}});
    DM().hdsOrder.First();
    // Adding: 12 held + 6 is not a whole box; replacing with 6 is not either,
    // 12 held + 12 is.
    EXPECT_EQ(Match("13;6").lines[0].reason, "не кратно упаковке 12");
    EXPECT_EQ(Match("13;6", TQuickOrderKey::Id, TQuickOrderMode::Replace).lines[0].reason,
              "не кратно упаковке 12");
    EXPECT_EQ(Match("13;12").lines[0].rowQuantity, 24);
    EXPECT_EQ(Match("13;12", TQuickOrderKey::Id, TQuickOrderMode::Replace).lines[0].rowQuantity,
              12);
    // Replacing with 0 empties the row; the box rule does not stop that.
    EXPECT_TRUE(Match("13;0", TQuickOrderKey::Id, TQuickOrderMode::Replace).lines[0].found);
    // 999990 held + 10 is too many; the lines of that row are all refused.
    const TQuickOrderPreview big = Match("12;5\n12;5");
    EXPECT_EQ(big.lines[0].reason, kReasonTooLarge);
    EXPECT_EQ(big.lines[1].reason, kReasonTooLarge);
    EXPECT_TRUE(big.rows.empty());
    EXPECT_TRUE(Match("12;9").lines[0].found);
}

TEST_F(QuickOrder, WriteGoesThroughTheRowsEventsInOneBatch) {
    SetRow(3, {{"ORDER", "4"}});
    DM().Recount(true, true);
    DM().SetOrderedLines(1);
    DM().hdsOrder.GotoBookmark("7");
    ASSERT_DOUBLE_EQ(DM().OrderSumTotal(), 8.00);
    const size_t panelWrites = window_.Count("Panel");

    const TQuickOrderPreview preview = Match("12;2\n13;12\n14;1\nнет;5\n12;1");
    const TQuickOrderResult result = WriteQuickOrder(DM(), preview, &f_.Port());
    EXPECT_EQ(result.rowsWritten, 3);
    EXPECT_EQ(Quantity(1), 3);
    EXPECT_EQ(Quantity(2), 12);
    EXPECT_EQ(Quantity(3), 5);  // 4 + 1
    // The totals follow: 3 x 5.00 + 12 x 20.00 + 5 x 2.00, three ordered lines.
    EXPECT_DOUBLE_EQ(DM().OrderSumTotal(), 265.00);
    EXPECT_EQ(DM().OrderedLinesTotal(), 3);
    EXPECT_EQ(window_.Last("Panel4:"), "Сумма: 265.00 р.");
    EXPECT_EQ(window_.Last("Panel5:"), "Позиций: 3");
    // Shown once for the whole batch, not once per row.
    EXPECT_LE(window_.Count("Panel"), panelWrites + 2);
    EXPECT_EQ(DM().hdsOrder.RecNo(), 7);
    ASSERT_FALSE(f_.Port().Progress().empty());
    EXPECT_EQ(f_.Port().Progress().back(), 100);

    // Replacing: the list's quantity stands, whatever the row held.
    const TQuickOrderResult replaced =
        WriteQuickOrder(DM(), Match("12;7\n14;5", TQuickOrderKey::Id, TQuickOrderMode::Replace));
    EXPECT_EQ(replaced.rowsWritten, 1);
    EXPECT_EQ(replaced.rowsUnchanged, 1);
    EXPECT_EQ(Quantity(1), 7);
    EXPECT_EQ(Quantity(3), 5);
    EXPECT_DOUBLE_EQ(DM().OrderSumTotal(), 285.00);

    // The order file holds what the totals say.
    DM().Recount(true, true);
    EXPECT_DOUBLE_EQ(DM().OrderSumTotal(), 285.00);
}

// The write holds the order table and its index for the whole list; a
// second user of the order file sees the rows in its ORDER tag afterwards
// and may edit them, and a row that user holds while the list is written
// only makes the write lock row by row.
TEST_F(QuickOrder, AnotherUserOfTheOrderFileSeesTheWriteAndIsNotShutOut) {
    TDbfDataSet& order = DM().hdsOrder;
    TDbfDataSet other;
    other.SetDatabaseName(order.DatabaseName());
    other.SetTableName(order.TableName());
    other.SetIndexFiles(order.IndexFiles());
    other.SetIndexName("ORDER");
    other.Open();
    const auto ordered = [&] {
        other.Refresh();
        std::vector<int> rows;
        for (other.First(); !other.Eof(); other.Next()) rows.push_back(other.RecNo());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    ASSERT_TRUE(ordered().empty());

    EXPECT_EQ(WriteQuickOrder(DM(), Match("12;2\n13;12\n14;1")).rowsWritten, 3);
    EXPECT_EQ(ordered(), (std::vector<int>{1, 2, 3}));
    other.GotoBookmark("1");
    other.Edit();
    other.FieldByName("ORDER").SetAsInteger(4);
    other.Post();
    EXPECT_EQ(Quantity(1), 4);

    other.GotoBookmark("20");
    other.Edit();
    EXPECT_EQ(WriteQuickOrder(DM(), Match("12;1\n14;2")).rowsWritten, 2);
    other.Cancel();
    EXPECT_EQ(Quantity(1), 5);
    EXPECT_EQ(Quantity(3), 3);
    EXPECT_EQ(ordered(), (std::vector<int>{1, 2, 3}));
    TTableHandler& handler = *order.Handler();
    for (int f = 0; f < handler.Indexes().FileCount(); ++f) {
        TCdxFile& file = handler.Indexes().File(f);
        for (int t = 0; t < file.TagCount(); ++t)
            EXPECT_EQ(CheckCdxTag(file.Tag(t), &handler.Source()), std::vector<std::string>{})
                << file.Tag(t).Name();
    }
}

TEST_F(QuickOrder, WriteReachesRowsHiddenByTheRecordFilter) {
    DM().OrderApplyFilter(1);  // ordered rows only: none yet
    WriteQuickOrder(DM(), Match("12;2\n14;3"));
    EXPECT_EQ(DM().RecordCountTotal(), 2);
    EXPECT_EQ(DM().OrderedLinesTotal(), 2);
    DM().OrderApplyFilter(0);
    EXPECT_EQ(Quantity(1), 2);
    EXPECT_EQ(Quantity(3), 3);
}

TEST_F(QuickOrder, FailureMidwayLeavesTheOrderAsItWas) {
    TQuickOrderPreview preview = Match("12;2\n14;3");
    // A row that is gone by the time of the write.
    preview.rows.push_back({9999, 1, 0, 1});
    const std::string error = ErrorOf([&] { WriteQuickOrder(DM(), preview); });
    EXPECT_NE(error.find("Заказ оставлен без изменений."), std::string::npos) << error;
    EXPECT_EQ(Quantity(1), 0);
    EXPECT_EQ(Quantity(3), 0);
    EXPECT_DOUBLE_EQ(DM().OrderSumTotal(), 0);
    EXPECT_EQ(DM().OrderedLinesTotal(), 0);
}

TEST_F(QuickOrder, TheRowTheUserLeftFollowsTheBoxRule) {
    SetRow(2, {{"ORDER", "5"}});  // not a whole box; the cursor stands there
    const TQuickOrderPreview preview = Match("12;2");
    EXPECT_THROW(WriteQuickOrder(DM(), preview), EAbort);
    ASSERT_FALSE(f_.Port().Boxes().empty());
    EXPECT_EQ(f_.Port().Boxes().back().text, "Заказ должен быть кратен 12");
    DM().hdsOrder.Edit();
    DM().hdsOrder.FieldByName("ORDER").SetAsInteger(12);
    DM().hdsOrder.Post();
    EXPECT_EQ(Quantity(1), 0);
}

TEST_F(QuickOrder, APreviewOfAnotherOrderIsNotWritten) {
    const TQuickOrderPreview preview = Match("12;2");
    DM().NewOrder(false);
    EXPECT_EQ(ErrorOf([&] { WriteQuickOrder(DM(), preview); }),
              "Заказ изменился: составьте список заново");
    DM().CloseCurrentOrder(false);
    EXPECT_EQ(ErrorOf([&] { Match("12;2"); }), "Заказ не открыт");
}

// An order table exported as DBF (its ID and ORDER fields, written by the
// engine) reads back into a new order with the same quantities.
TEST_F(QuickOrder, ExportedOrderTableReadsBackIntoANewOrder) {
    // Rows of the demo price list, which the new order copies again.
    const std::vector<int> rows = {21, 22, 23, 24};
    std::string list;
    std::vector<int> expected;
    for (int recNo : rows) {
        DM().hdsOrder.GotoBookmark(std::to_string(recNo));
        const int box = std::max(1, DM().hdsOrder.FieldByName("BOX").AsInteger());
        expected.push_back(box * (recNo - 20));
        list += DM().hdsOrder.FieldByName("ID").AsString() + ";" + std::to_string(expected.back()) +
                "\n";
    }
    WriteQuickOrder(DM(), Match(list));
    auto quantities = [&] {
        std::vector<int> q;
        for (int recNo : rows) q.push_back(Quantity(recNo));
        return q;
    };
    ASSERT_EQ(quantities(), expected);

    const std::filesystem::path exported = f_ / "export.dbf";
    {
        TDbfDataSet table;
        table.SetDatabaseName(f_.Folder().string());
        table.SetTableName("export.dbf");
        TCreateDbfDataSet create;
        create.CreateFields = {"ID;C;11;0", "NAME;C;100;0", "ORDER;N;6;0", "PRICE;N;15;2"};
        create.DBFTable = &table;
        ASSERT_TRUE(create.BuildTable());
        TDbfDataSet& order = DM().hdsOrder;
        for (order.First(); !order.Eof(); order.Next()) {
            if (order.FieldByName("ORDER").AsInteger() == 0) continue;
            table.Append();
            for (const char* field : {"ID", "NAME", "ORDER", "PRICE"})
                table.FieldByName(field).SetAsString(order.FieldByName(field).AsString());
            table.Post();
        }
    }

    f_.Port().Answer(MsgBox::IdYes);  // the first order is kept
    DM().NewOrder(false);
    ASSERT_EQ(quantities(), (std::vector<int>{0, 0, 0, 0}));
    const std::vector<TQuickOrderEntry> entries = ReadQuickOrderDbf(exported);
    ASSERT_EQ(entries.size(), 4u);
    const TQuickOrderPreview preview =
        MatchQuickOrder(DM(), entries, TQuickOrderKey::Id, TQuickOrderMode::Replace);
    EXPECT_EQ(preview.RefusedLines(), 0);
    WriteQuickOrder(DM(), preview);
    EXPECT_EQ(quantities(), expected);
    EXPECT_EQ(DM().OrderedLinesTotal(), 4);
}

TEST_F(QuickOrder, FilesThatAreNotWhatTheyClaim) {
    WriteFileBytes(f_ / "list.dbf", "12;5\r\n13;12\r\n");
    EXPECT_NE(ErrorOf([&] {
                  ReadQuickOrderDbf(f_ / "list.dbf");
              }).find("Файл \"list.dbf\" не является таблицей DBF"),
              std::string::npos);
    WriteFileBytes(f_ / "list.csv", std::string("PK\x03\x04\0\0\0\0", 8));
    EXPECT_EQ(ErrorOf([&] { ReadQuickOrderCsv(f_ / "list.csv"); }),
              "Файл \"list.csv\" не является текстовым списком");
    // A table without the fields of an order.
    EXPECT_EQ(ErrorOf([&] { ReadQuickOrderDbf(f_ / "FILTERS.DBF"); }),
              "В таблице \"FILTERS.DBF\" нет полей ID и ORDER");

    // A CSV in Windows-1251 with a title and quoted fields.
    WriteFileBytes(f_ / "list.csv",
                   "\"\xCA\xEE\xE4\";\"\xCA\xEE\xEB\"\r\n\"12\";\"2,0\"\r\n13;12\r\n");
    const auto entries = ReadQuickOrderCsv(f_ / "list.csv");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].line, 2);
    EXPECT_EQ(entries[0].code, "12");
    EXPECT_EQ(entries[0].quantity, "2,0");
    EXPECT_EQ(Match("12;2,0").FoundLines(), 1);
}

}  // namespace
