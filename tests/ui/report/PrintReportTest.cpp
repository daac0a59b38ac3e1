// The default templates rendered with the demo data to PDF, read back with
// pdftotext; the filters a print applies; the message files; large reports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/IniFile.h"
#include "store/DefaultTemplates.h"
#include "tests/ui/ReportTestSupport.h"
#include "ui/report/PrintReport.h"
#include "ui/report/ReportData.h"
#include "ui/report/ReportDocument.h"
#include "ui/report/ReportPreview.h"

namespace fs = std::filesystem;

namespace {

// Takes the report the preview would show and saves it as PDF.
class TCapturedReport {
public:
    // The constructor installs a preview hook and keeps the hook it replaces. Each preview then
    // counts in shown, keeps the report's HTML, and saves the report to pdf_ unless the path is
    // empty. The default empty path captures only the HTML.
    explicit TCapturedReport(fs::path pdf = {}) : pdf_(std::move(pdf)) {
        previous_ = SetReportPreviewHook([this](TReportDocument& report) {
            ++shown;
            html = report.Html();
            if (!pdf_.empty()) report.Save(pdf_);
        });
    }
    // Putting the previous hook back keeps the capture from outliving the test that made it.
    ~TCapturedReport() { SetReportPreviewHook(std::move(previous_)); }
    int shown = 0;
    std::string html;

private:
    fs::path pdf_;
    TReportPreviewHook previous_;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each test gets the fixture's data module (dm) and data folder (f) from TOrderGround.
class PrintReports : public ::testing::Test, public TOrderGround {
protected:
    // The name and the client price of a row, read through the order table.
    std::pair<std::string, double> Row(int recNo) {
        // Moves the order table's current record to recNo and leaves it there.
        dm.hdsOrder.GotoBookmark(std::to_string(recNo));
        std::string name = dm.hdsOrder.FieldByName("NAME").AsString();
        while (!name.empty() && name.back() == ' ') name.pop_back();
        return {name, dm.hdsOrder.FieldByName("PRICE_FOR").AsFloat()};
    }
    // Adds the SUM field of each row in kOrderedRows. Like Row, it moves the current record.
    double OrderSum() {
        double sum = 0;
        for (int recNo : kOrderedRows) {
            dm.hdsOrder.GotoBookmark(std::to_string(recNo));
            sum += dm.hdsOrder.FieldByName("SUM").AsFloat();
        }
        return sum;
    }
    // Replaces each no-break space U+00A0 with a plain space so the formatted number can be found
    // in the extracted text. The length 2 is that character's size in UTF-8.
    static std::string Plain(std::string text) {
        for (size_t pos; (pos = text.find("\u00A0")) != std::string::npos;) text.replace(pos, 2, " ");
        return text;
    }
};

}  // namespace

// A folder that already holds Order.frf keeps it. Each of the three defaults is present, and those
// not already there hold their built-in bytes.
TEST(DefaultTemplates, NewDataFolderHasThemAndKeepsASuppliersOwn) {
    TStoreFolder folder;
    WriteFileBytes(folder / "Order.frf", "<p>свой шаблон</p>");
    MakeInstallation(folder.Path(), {});
    ASSERT_EQ(DefaultTemplates().size(), 3u);
    for (const TDefaultTemplate& entry : DefaultTemplates()) {
        ASSERT_TRUE(fs::exists(folder / std::string(entry.name))) << entry.name;
        if (entry.name != "Order.frf") {
            EXPECT_EQ(ReadFileBytes(folder / std::string(entry.name)), entry.bytes);
        }
    }
    EXPECT_EQ(ReadFileBytes(folder / "Order.frf"), "<p>свой шаблон</p>");
}

TEST_F(PrintReports, OrderFormShowsTheOrderedRowsClientAndTotals) {
    const fs::path pdf = KeptOutput("Order.pdf");
    TCapturedReport captured(pdf);
    // The customer's comment as the comment dialog leaves it beside the order.
    TIniFile(dm.OrderSettingsFile(dm.CurrentOrder()))
        .WriteString("Options", "Comments", "Доставка после 14:00, звонить заранее");
    // The filter is set before the print, and the order table is checked to be filtered after it.
    dm.SetFilter(0, "");
    PrintOrder(nullptr, dm);
    ASSERT_EQ(captured.shown, 1);
    // The order table stays under filter 1 (the demo supplier's own filter 1
    // stands for its built-in one here); the report holds the ordered rows.
    EXPECT_TRUE(dm.hdsOrder.Filtered());

    // The PDF text and the page pictures are taken before the test skips on a machine without
    // pdftotext.
    const std::string text = PdfText(pdf);
    KeepPngPages(pdf);
    if (!HaveCommand("pdftotext")) GTEST_SKIP() << "pdftotext is missing";
    EXPECT_TRUE(Contains(text, "Заказ № " + dm.CurrentOrder())) << text;
    EXPECT_TRUE(Contains(text, "ООО «Ромашка»"));
    EXPECT_TRUE(Contains(text, "г. Тверь, ул. Садовая, д. 5"));
    EXPECT_TRUE(Contains(text, "Демо-поставщик"));
    EXPECT_TRUE(Contains(text, "(495) 123-45-67"));
    for (int recNo : kOrderedRows) {
        const auto [name, price] = Row(recNo);
        // A long name may wrap in its cell: its first words are on the line.
        EXPECT_TRUE(Contains(text, name.substr(0, name.find(' ', 12)))) << name;
        EXPECT_TRUE(Contains(text, Plain(ReportNumber(price, 2)))) << price;
    }
    EXPECT_TRUE(Contains(text, Plain(ReportNumber(OrderSum(), 2)))) << text;
    EXPECT_TRUE(Contains(text, "Всего наименований: 3"));
    EXPECT_TRUE(Contains(text, "Заказ составил"));
    // The comment stands beside its label, as the client's lines do.
    const size_t label = text.find("Комментарий:");
    ASSERT_NE(label, std::string::npos) << text;
    EXPECT_LT(text.find("Доставка после 14:00, звонить заранее", label), text.find('\n', label));
    // A row that is not ordered is not printed.
    EXPECT_FALSE(Contains(captured.html, Row(4).first));
}

// Filter 1 leaves 60 visible rows. The first, middle and last rows are sampled.
TEST_F(PrintReports, PriceListShowsEveryRowWithTheClientsPrices) {
    const fs::path pdf = KeptOutput("Price.pdf");
    TCapturedReport captured(pdf);
    dm.SetFilter(1, "");
    PrintPriceList(nullptr, dm);
    ASSERT_EQ(captured.shown, 1);
    EXPECT_EQ(dm.hdsOrder.VisibleRowCount(), 60);
    KeepPngPages(pdf);
    if (!HaveCommand("pdftotext")) GTEST_SKIP() << "pdftotext is missing";
    const std::string text = PdfText(pdf);
    EXPECT_TRUE(Contains(text, "Прайс-лист ООО «Демо-поставщик»")) << text.substr(0, 400);
    EXPECT_TRUE(Contains(text, "Всего позиций: 60"));
    for (int recNo : {1, 30, 60}) {
        const auto [name, price] = Row(recNo);
        EXPECT_TRUE(Contains(text, name.substr(0, name.find(' ', 12)))) << name;
        EXPECT_TRUE(Contains(text, Plain(ReportNumber(price, 2)))) << price;
    }
}

// The sum is taken from the open order before it is archived. hdsArchivH.First() picks the
// archived header that the archive print reads.
TEST_F(PrintReports, ArchivedOrderShowsTheHeaderAndItsLines) {
    const std::string number = dm.CurrentOrder();
    const double sum = OrderSum();
    dm.OpenOrder(number, 1);
    dm.ArchivePreparedOrder();
    dm.hdsArchivH.First();
    const fs::path pdf = KeptOutput("Archiv.pdf");
    TCapturedReport captured(pdf);
    PrintArchivedOrder(nullptr, dm);
    ASSERT_EQ(captured.shown, 1);
    KeepPngPages(pdf);
    if (!HaveCommand("pdftotext")) GTEST_SKIP() << "pdftotext is missing";
    const std::string text = PdfText(pdf);
    EXPECT_TRUE(Contains(text, "Заказ № " + number)) << text;
    EXPECT_TRUE(Contains(text, "ООО «Ромашка»"));
    EXPECT_TRUE(Contains(text, Plain(ReportNumber(sum, 2))));
    for (int recNo : kOrderedRows) {
        const std::string name = Row(recNo).first;
        EXPECT_TRUE(Contains(text, name.substr(0, name.find(' ', 12)))) << name;
    }
}

TEST_F(PrintReports, MissingTemplateIsNamedAndNothingIsShown) {
    fs::remove(f / "Price.frf");
    TCapturedReport captured;
    try {
        PrintPriceList(nullptr, dm);
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The message names the missing file after a carriage return, with its full path.
        EXPECT_EQ(std::string(e.what()), "Файл не найден:\r" + (f / "Price.frf").string());
    }
    EXPECT_EQ(captured.shown, 0);
}

// The template is found after being renamed to upper case, so the name match ignores letter case.
TEST_F(PrintReports, TemplateNamesAreFoundIgnoringLetterCase) {
    fs::rename(f / "Price.frf", f / "PRICE.FRF");
    TCapturedReport captured;
    PrintPriceList(nullptr, dm);
    EXPECT_EQ(captured.shown, 1);
}

TEST_F(PrintReports, MessageFileNewestWinsAndTiesKeepTheReport) {
    // The demo folder comes with the supplier's message: without it, none.
    std::filesystem::remove(f / "message.htm");
    EXPECT_TRUE(FindMessageFile(dm).empty());
    // Asked for (Ctrl+I) with none received: the user is told so.
    f.Port().Clear();
    PrintMessage(nullptr, dm);
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    EXPECT_EQ(f.Port().Boxes()[0].text, "Сообщения от поставщика нет.");
    f.Port().Clear();
    WriteFileBytes(f / "message.frf", "<p>Сообщение {{FirmName}}</p>");
    WriteFileBytes(f / "message.htm", "<p>html</p>");
    // The two files have equal dates at noon, so message.frf is chosen. Then message.htm is one
    // day newer (+1 in TDateTime days), and it wins.
    const TDateTime noon = EncodeDate(2026, 1, 5) + 0.5;
    SetFileDateOf(f / "message.frf", noon);
    SetFileDateOf(f / "message.htm", noon);
    EXPECT_EQ(FindMessageFile(dm), f / "message.frf");
    SetFileDateOf(f / "message.htm", noon + 1);
    EXPECT_EQ(FindMessageFile(dm), f / "message.htm");

    TCapturedReport captured;
    PrintMessage(nullptr, dm, f / "message.frf");
    ASSERT_EQ(captured.shown, 1);
    EXPECT_TRUE(Contains(captured.html, "Сообщение ООО «Демо-поставщик»")) << captured.html;
    // Another extension or a missing file: nothing happens.
    WriteFileBytes(f / "message.txt", "x");
    PrintMessage(nullptr, dm, f / "message.txt");
    PrintMessage(nullptr, dm, f / "nothing.frf");
    EXPECT_EQ(captured.shown, 1);
    EXPECT_TRUE(f.Port().Boxes().empty());
}

TEST_F(PrintReports, HtmlMessageOpensTheBrowserWindow) {
    WriteFileBytes(f / "message.html", "<p>Новые цены с понедельника</p>");
    QString shown;
    // A zero-delay timer fires inside the modal loop that PrintMessage starts. It notes the modal
    // window's name and closes it, so PrintMessage returns.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = modal->objectName();
            modal->close();
        }
    });
    PrintMessage(nullptr, dm);
    EXPECT_EQ(shown, "TBrowserForm");
}

TEST(LargeReports, AskFirstAndNoEndsSilently) {
    // With 10 rows over kLargeReportRows, the price list asks first. The answer No throws EAbort,
    // shows nothing, and the question names the row count.
    TOrderGround ground(kLargeReportRows + 10);
    TCapturedReport captured;
    ground.f.Port().Answer(MsgBox::IdNo);
    EXPECT_THROW(PrintPriceList(nullptr, ground.dm), EAbort);
    EXPECT_EQ(captured.shown, 0);
    ASSERT_FALSE(ground.f.Port().Boxes().empty());
    EXPECT_TRUE(Contains(ground.f.Port().Boxes().back().text,
                         std::to_string(kLargeReportRows + 10) + " строк"));
    // The order alone is small: no question.
    PrintOrder(nullptr, ground.dm);
    EXPECT_EQ(captured.shown, 1);
}
