// An order's ordered rows exported by the main window ("Экспорт" → "Заказ")
// as a DBF table and as an Excel workbook, each read back into a new, empty
// order through the quick-order window's "Из файла..." (by code, and by
// article through the file's article column): the same quantities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "store/DModule.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "tests/ui/quickorder/QuickOrderTestSupport.h"
#include "ui/config/ModalRunner.h"
#include "ui/export/ExportTable.h"
#include "ui/quickorder/QuickOrderFileChooser.h"

using namespace quick_test;
namespace fs = std::filesystem;

TEST(QuickOrderForm, ExportedOrderReadsBackIntoANewOrderAsDbfAndAsWorkbook) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    f.Open();
    f.Port().Clear();
    TDM& dm = f.DM();
    // Whole boxes in two box rows, pieces in two others.
    for (const auto& [row, count] : {std::pair{FindRow(dm, true), 2}, {FindRow(dm, true, 3), 1},
                                     {FindRow(dm, false), 7}, {FindRow(dm, false, 5), 1}}) {
        dm.hdsOrder.GotoBookmark(std::to_string(row.recNo));
        dm.hdsOrder.Edit();
        dm.hdsOrder.FieldByName("ORDER").SetAsInteger(row.box > 1 ? count * row.box : count);
        dm.hdsOrder.Post();
    }
    const std::map<std::string, int> ordered = Quantities(dm);
    ASSERT_EQ(ordered.size(), 4u);
    const std::string first = dm.CurrentOrder();

    fs::path file;
    TSeamScope<TExportFileChooser> exportTo(SetExportFileChooser, [&](QWidget*) { return file; });
    TSeamScope<TQuickOrderFileChooser> importFrom(SetQuickOrderFileChooser,
                                                  [&](QWidget*) { return file; });
    TSeamScope<TModalRunner> runner(SetModalRunner, [&](QDialog& dialog) {
        auto* form = qobject_cast<TQuickOrderForm*>(&dialog);
        if (!form) return static_cast<int>(QDialog::Rejected);
        form->btnFromFile->click();
        EXPECT_FALSE(form->memList->toPlainText().isEmpty());
        EXPECT_EQ(form->Preview().FoundLines(), static_cast<int>(ordered.size()));
        EXPECT_EQ(form->Preview().RefusedLines(), 0);
        // The article switch reads the file's article column instead.
        form->rbArticle->click();
        EXPECT_EQ(form->Preview().FoundLines(), static_cast<int>(ordered.size()));
        for (const TQuickOrderLine& line : form->Preview().lines)
            EXPECT_EQ(ordered.count(line.code), 0u) << line.code;
        form->rbCode->click();
        EXPECT_EQ(form->Preview().FoundLines(), static_cast<int>(ordered.size()));
        form->btnOk->click();
        return form->result();
    });

    for (const char* extension : {".dbf", ".xlsx"}) {
        SCOPED_TRACE(extension);
        file = f.Folder() / "out" / (std::string("order") + extension);
        dm.OpenOrder(first, 0);
        ASSERT_EQ(Quantities(dm), ordered);
        f.Action("actExportOrder")->trigger();
        ASSERT_TRUE(fs::exists(file));

        f.Port().Answer(MsgBox::IdYes);  // "Заказ не отправлен. Сохранить ?"
        f.Action("actNewOrder")->trigger();
        ASSERT_NE(dm.CurrentOrder(), first);
        ASSERT_TRUE(Quantities(dm).empty());
        f.Action("actQuickOrder")->trigger();
        EXPECT_EQ(Quantities(dm), ordered);
        EXPECT_EQ(dm.OrderedLinesTotal(), static_cast<int>(ordered.size()));
    }
    std::vector<std::string> shown;
    for (const auto& box : f.Port().Boxes()) shown.push_back(box.text);
    const std::vector<std::string> expected{"Сохранено записей: 4", "Заказ не отправлен. Сохранить ?",
                                            "Сохранено записей: 4", "Заказ не отправлен. Сохранить ?"};
    EXPECT_EQ(shown, expected);
}
