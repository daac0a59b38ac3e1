// The ordered rows of an order written out as a workbook (libxlsxwriter, as
// the export writes them) and as a DBF table read back into a new order with
// the same quantities.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/MessageBox.h"
#include "engine/data/CreateDbfDataSet.h"
#include "exchange/QuickOrderImport.h"
#include "store/QuickOrder.h"
#include "store/QuickOrderMatch.h"
#include "tests/store/StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

// One ordered row of the order; only id and quantity are compared after reading back, while name
// and price only go into the written files.
struct TOrdered {
    std::string id, name;
    int quantity;
    double price;
};

// Whole boxes in some rows of the open order; the ordered rows back.
std::vector<TOrdered> OrderSomeRows(TDM& dm) {
    // Quick-order text of "ID;quantity" lines, one per chosen record, for ParseQuickOrderText.
    std::string list;
    TDbfDataSet& order = dm.hdsOrder;
    for (int recNo : {2, 5, 11, 17}) {
        order.GotoBookmark(std::to_string(recNo));
        // A box of 0 counts as 1, so each chosen record gets a nonzero quantity: box × (recNo % 4
        // + 1), e.g. record 5 with box 6 asks 6 × 2 = 12.
        const int box = std::max(1, order.FieldByName("BOX").AsInteger());
        list +=
            order.FieldByName("ID").AsString() + ";" + std::to_string(box * (recNo % 4 + 1)) + "\n";
    }
    WriteQuickOrder(dm, MatchQuickOrder(dm, ParseQuickOrderText(list), TQuickOrderKey::Id,
                                        TQuickOrderMode::Replace));
    std::vector<TOrdered> rows;
    // With no index the walk goes in record order, which the round-trip test repeats so both lists
    // line up index by index.
    order.SetIndexName("");
    for (order.First(); !order.Eof(); order.Next()) {
        const int quantity = order.FieldByName("ORDER").AsInteger();
        // Rows left at zero are not part of the order.
        if (quantity)
            rows.push_back({order.FieldByName("ID").AsString(),
                            order.FieldByName("NAME").AsString(), quantity,
                            order.FieldByName("PRICE_FOR").AsFloat()});
    }
    order.SetIndexName("NAME");
    return rows;
}

// Both ASSERT_ macros here return only from this helper on failure, so the calling test goes on
// after a failed write.
void WriteWorkbook(const fs::path& path, const std::vector<TOrdered>& rows) {
    lxw_workbook* book = workbook_new(path.c_str());
    ASSERT_NE(book, nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    const char* titles[] = {"Код", "Наименование", "Заказ", "Цена"};
    // Row 0 holds titles, so the data starts on the sheet's second row.
    for (lxw_col_t c = 0; c < 4; ++c) worksheet_write_string(sheet, 0, c, titles[c], nullptr);
    lxw_row_t r = 1;
    for (const TOrdered& row : rows) {
        worksheet_write_string(sheet, r, 0, row.id.c_str(), nullptr);
        worksheet_write_string(sheet, r, 1, row.name.c_str(), nullptr);
        // Quantity and price are written as number cells, not text, as the export writes them.
        worksheet_write_number(sheet, r, 2, row.quantity, nullptr);
        worksheet_write_number(sheet, r, 3, row.price, nullptr);
        ++r;
    }
    // workbook_close writes the file; before it the workbook is not on disk.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

void WriteTable(const fs::path& path, const std::vector<TOrdered>& rows) {
    TDbfDataSet table;
    table.SetDatabaseName(path.parent_path().string());
    table.SetTableName(path.filename().string());
    TCreateDbfDataSet create;
    create.CreateFields = {"ID;C;11;0", "NAME;C;100;0", "ORDER;N;6;0", "PRICE;N;15;2"};
    create.DBFTable = &table;
    // The table and its four columns must exist before any row is appended.
    ASSERT_TRUE(create.BuildTable());
    for (const TOrdered& row : rows) {
        table.Append();
        table.FieldByName("ID").SetAsString(row.id);
        table.FieldByName("NAME").SetAsString(row.name);
        table.FieldByName("ORDER").SetAsInteger(row.quantity);
        table.FieldByName("PRICE").SetAsFloat(row.price);
        // Each row is stored by Post after its fields are set.
        table.Post();
    }
}

TEST(QuickOrderRoundTrip, ExportedOrderReadsBackIntoANewOrder) {
    TStoreFixture f(DemoInstallation(40));
    TDM& dm = f.Create();
    dm.SetCurrentClient(1);
    dm.NewOrder(false);
    const std::vector<TOrdered> ordered = OrderSomeRows(dm);
    // Each of the four chosen records got a nonzero quantity, so four rows come back.
    ASSERT_EQ(ordered.size(), 4u);
    WriteWorkbook(f / "order.xlsx", ordered);
    WriteTable(f / "order.dbf", ordered);

    for (const char* file : {"order.xlsx", "order.dbf"}) {
        SCOPED_TRACE(file);
        // The answer is queued before NewOrder asks whether to keep the order just made; No starts
        // from an empty one.
        f.Port().Answer(MsgBox::IdNo);  // the previous order is not kept
        dm.NewOrder(false);
        // An empty order proves every quantity below comes from the file.
        ASSERT_EQ(dm.OrderedLinesTotal(), 0);
        const TQuickOrderPreview preview = MatchQuickOrder(
            dm, ReadQuickOrderFile(f / file), TQuickOrderKey::Id, TQuickOrderMode::Replace);
        // No refused lines: every id written to the file matched a row.
        EXPECT_EQ(preview.RefusedLines(), 0);
        WriteQuickOrder(dm, preview);
        std::vector<TOrdered> back;
        TDbfDataSet& order = dm.hdsOrder;
        order.SetIndexName("");
        for (order.First(); !order.Eof(); order.Next())
            if (const int quantity = order.FieldByName("ORDER").AsInteger())
                back.push_back({order.FieldByName("ID").AsString(), "", quantity, 0});
        order.SetIndexName("NAME");
        ASSERT_EQ(back.size(), ordered.size());
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].id, ordered[i].id);
            EXPECT_EQ(back[i].quantity, ordered[i].quantity);
        }
        // Both files must give exactly the four ordered lines, with none left over from the
        // earlier order.
        EXPECT_EQ(dm.OrderedLinesTotal(), 4);
    }
}

}  // namespace
