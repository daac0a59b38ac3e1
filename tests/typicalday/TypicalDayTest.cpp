// A typical day in the real program, under a real (virtual) X display: the
// program's own start (RunProgram) on a demo data folder whose price list is
// from the day before, against a reference supplier server over HTTPS. The
// day: the freshness question and the price list received, a new order found
// by name and by mask and typed into the grid (the box rule stops a wrong
// quantity), a comment, the order printed to PDF, sent and read back from
// the server, seen in the archive and loaded back, the window closed and the
// program started again. Each step leaves a picture in <build>/typical-day.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <fstream>
#include <map>
#include <set>

#include "common/IniFile.h"
#include "engine/data/DbfDataSet.h"
#include "store/DModule.h"
#include "tests/typicalday/DaySupport.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/main/MainForm.h"
#include "ui/main/ProgramRun.h"
#include "ui/report/ReportPreview.h"

namespace fs = std::filesystem;
using namespace typical_day;

namespace {

const fs::path kBuild = MIRVAK_BINARY_DIR;

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string Trim(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Types the text key by key (Cyrillic too).
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The record count the filter bar shows ("N позиций").
int ShownCount(TMainForm& window) {
    auto* label = window.findChild<QLabel*>(QStringLiteral("lblRecordCount"));
    return label ? label->text().section(' ', 0, 0).toInt() : -1;
}

struct TRow {
    std::string id, name;
    int box = 1;
    bool boxMult = false;
};

TRow CurrentRow(TDM& dm) {
    TDbfDataSet& t = dm.hdsOrder;
    return {Trim(t.FieldByName("ID").AsString()), Trim(t.FieldByName("NAME").AsString()),
            t.FieldByName("BOX").AsInteger(), t.FieldByName("BOX_MULT").AsBoolean()};
}

bool AnyQuantity(const TRow& row) { return row.box <= 1 || !row.boxMult; }

// The ordered lines of the open order: ID -> quantity.
std::map<std::string, int> OrderedLines(TDM& dm) {
    std::map<std::string, int> lines;
    TDbfDataSet& t = dm.hdsOrder;
    const std::string keep = Trim(t.FieldByName("ID").AsString());
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("ORDER").AsInteger() > 0)
            lines[Trim(t.FieldByName("ID").AsString())] = t.FieldByName("ORDER").AsInteger();
    t.First();
    while (!t.Eof() && Trim(t.FieldByName("ID").AsString()) != keep) t.Next();
    return lines;
}

std::map<std::string, int> PackageLines(const fs::path& table) {
    TDbfDataSet t;
    t.SetDatabaseName(table.parent_path().string());
    t.SetTableName(table.filename().string());
    t.SetReadOnly(true);
    t.Open();
    std::map<std::string, int> lines;
    for (t.First(); !t.Eof(); t.Next())
        lines[Trim(t.FieldByName("ID").AsString())] = t.FieldByName("ORDER").AsInteger();
    t.Close();
    return lines;
}

std::string Text(const std::map<std::string, int>& lines) {
    std::string text;
    for (const auto& [id, quantity] : lines) text += id + "=" + std::to_string(quantity) + " ";
    return text;
}

// How many rows of a dialog's grid show a name.
int ShownNames(QWidget& dialog, const char* gridName) {
    auto* grid = dialog.findChild<TSearchDBGrid*>(QString::fromLatin1(gridName));
    if (!grid) return -1;
    const int column = grid->FindColumn("NAME");
    int shown = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (!grid->model()->index(row, column).data().toString().trimmed().isEmpty()) ++shown;
    return shown;
}

// Name prefixes (in the NAME tag's order) that lead to a row of the kind
// wanted when typed into the grid: the prefix's first row is that row.
struct TPrefixes {
    QString anyQuantity;  // a row that takes any quantity
    QString wholeBoxes;   // a row sold in boxes of more than one
};

TPrefixes FindPrefixes(TDM& dm) {
    TPrefixes found;
    std::set<std::string> seen;
    TDbfDataSet& t = dm.hdsOrder;
    int n = 0;
    for (t.First(); !t.Eof(); t.Next(), ++n) {
        const TRow row = CurrentRow(dm);
        const QString prefix = Q(row.name).left(7);
        if (prefix.trimmed().size() < 7 || !seen.insert(prefix.toUpper().toStdString()).second) continue;
        // Rows from the middle of the list: finding them means the search moved.
        if (n < 100) continue;
        if (found.anyQuantity.isEmpty() && AnyQuantity(row)) found.anyQuantity = prefix;
        if (found.wholeBoxes.isEmpty() && !AnyQuantity(row) && row.box < 10) found.wholeBoxes = prefix;
        if (!found.anyQuantity.isEmpty() && !found.wholeBoxes.isEmpty()) break;
    }
    t.First();
    return found;
}



void TypeDigits(QWidget* grid, int quantity) {
    for (const QChar ch : QString::number(quantity)) QTest::keyClick(grid, ch.toLatin1());
}

class TTypicalDay : public ::testing::Test {
protected:
    TTypicalDay()
        : root_(kBuild / "typical-day-run"),
          server_(root_ / "supplier"),
          shots_(kBuild / "typical-day"),
          answers_(shots_) {}

    void SetUp() override {
        fs::remove_all(root_ / "data");
        fs::create_directories(root_);
        server_.MakeDemo();
        // The supplier's new price list: a few thousand rows of the demo
        // supplier (the client has fewer before the exchange).
        const fs::path priceFolder = root_ / "new-price";
        fs::remove_all(priceFolder);
        ASSERT_EQ(Shell(Quoted(MIRVAK_INIT) + " --demo --rows 3000 " + Quoted(priceFolder) + " >/dev/null"), 0);
        ASSERT_EQ(Shell("cd " + Quoted(priceFolder) + " && rm -f " +
                        Quoted(server_.UserRoot() / "prices" / "price.zip") + " && zip -q -X " +
                        Quoted(server_.UserRoot() / "prices" / "price.zip") + " price.dbf"),
                  0);
        server_.Start();
        data_ = root_ / "data";
        ASSERT_EQ(Shell(Quoted(MIRVAK_INIT) + " --demo --rows 2000 --server https://127.0.0.1:" +
                        std::to_string(server_.Port()) + "/mirvak/ " + Quoted(data_) + " >/dev/null"),
                  0);
        // The supplier's login (and descriptions with every price list)
        // come as an instruction file the program takes at start.
        ASSERT_EQ(Shell("printf 'HTTP_NAME=demo\\r\\nHTTP_PASS=demo\\r\\nDEF_INFO=True\\r\\n' >" + Quoted(data_ / "params.inf")), 0);
        // The server's certificate is its own making: the client trusts it.
        fs::copy_file(server_.Root() / "ssl" / "server.crt", data_ / "openssl" / "server.crt");
        // The price list came the day before yesterday.
        fs::last_write_time(data_ / "price.dbf",
                            fs::last_write_time(data_ / "price.dbf") - std::chrono::hours(48));
    }

    // One run of the program; day gets the window once it is shown and
    // drives it; the window is closed afterwards (its question answered by
    // what the day expects).
    int Run(const std::function<void(TMainForm&, TDM&)>& day) {
        const QStringList arguments{QApplication::applicationFilePath(), "--data-dir", Q(data_.string())};
        TProgramHooks hooks;
        // Should the window stay (a question left unanswered), the run ends
        // anyway, as a failure.
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [] {
            ADD_FAILURE() << "the window did not close; active: "
                          << Describe(QApplication::activeModalWidget());
            QCoreApplication::quit();
        });
        hooks.onShown = [&](TMainForm& window, TDM& dm) {
            day(window, dm);
            // A day that failed midway leaves its order without a question.
            if (HasFailure()) dm.CloseCurrentOrder(false);
            // The event loop closes the window: it ends the run.
            QTimer::singleShot(0, &window, [&window] { window.close(); });
            stuck.start(20000);
        };
        const int code = RunProgram(*qApp, arguments, hooks);
        return code;
    }

    // Waits for the condition while the program runs; false on time-out or
    // when an unexpected window came.
    bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
        [[maybe_unused]] const bool ended =
            QTest::qWaitFor([&] { return condition() || !answers_.Failures().empty(); }, ms);
        return condition() && answers_.Failures().empty();
    }

    void ExpectNoUnexpectedWindows() {
        for (const std::string& failure : answers_.Failures()) ADD_FAILURE() << failure;
        EXPECT_TRUE(answers_.Done()) << "still expected: " << answers_.Pending();
    }

    fs::path root_;
    TSupplierServer server_;
    TShots shots_;
    TModalAnswers answers_;
    fs::path data_;
};

}  // namespace

TEST_F(TTypicalDay, InTheRealWindow) {
    const auto started = std::chrono::steady_clock::now();
    const QString comment = QStringLiteral("Доставка до обеда, звонить заранее");
    std::string sentNumber;
    std::map<std::string, int> typed;
    int32_t clientId = 0;
    std::vector<std::string> resultLines;
    const int gridNameWidth = 333;
    const QSize windowSize(1100, 760);

    const int firstCode = Run([&](TMainForm& window, TDM& dm) {
        window.resize(1240, 860);
        // 1. The price list is from the day before yesterday: fetch a new one.
        answers_.ExpectBox("freshness-question", QStringLiteral("Прайс-лист устарел"), QStringLiteral("OK"));
        answers_.ExpectWindow(
            "exchange-result", QStringLiteral("ExchResultForm"), QStringLiteral("Результат обмена данными"),
            [&resultLines](QWidget& w) {
                const QString text = w.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
                for (const QString& line : text.split('\n')) resultLines.push_back(line.toStdString());
                w.findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
            });
        answers_.ExpectBox("new-order-question", QStringLiteral("Начать новый заказ ?"), QStringLiteral("OK"));
        ASSERT_TRUE(WaitFor([&] { return window.Activated() && answers_.Done() && !dm.CurrentOrder().empty(); }, 30000))
            << "the start with the new price list did not end; still expected: " << answers_.Pending()
            << "; active: " << Describe(QApplication::activeModalWidget());
        QTest::qWait(50);
        shots_.Take(&window, "new-price-list");
        ASSERT_TRUE(answers_.Failures().empty()) << answers_.Failures().front();
        std::string allResult;
        for (const std::string& line : resultLines) allResult += line + "\n";
        for (const char* line : {"Получен прайс-лист price\n", "Получен файл изображений images1.zip\n",
                                 "Получен файл изображений images3.zip\n", "Загружены описания\n"})
            EXPECT_NE(allResult.find(line), std::string::npos) << line << " not in:\n" << allResult;
        EXPECT_TRUE(fs::exists(data_ / "images" / "3.png"));
        EXPECT_EQ(ShownCount(window), 3000) << "the grid does not show the new list";
        EXPECT_EQ(dm.hdsOrder.RecordCount(), 3000);
        clientId = dm.hdsClients.FieldByName("ID").AsInteger();
        EXPECT_TRUE(window.windowTitle().contains(Q(dm.CurrentOrder()))) << window.windowTitle().toStdString();

        // 2. A new order.
        const std::string first = dm.CurrentOrder();
        window.Action("actNewOrder")->trigger();
        ASSERT_TRUE(WaitFor([&] { return !dm.CurrentOrder().empty() && dm.CurrentOrder() != first; }, 5000))
            << "no new order; " << Describe(QApplication::activeModalWidget());
        EXPECT_EQ(window.windowTitle(), QGuiApplication::applicationDisplayName());
        EXPECT_TRUE(window.windowTitle().endsWith(Q("Заказ № " + dm.CurrentOrder())))
            << window.windowTitle().toStdString();
        const TPrefixes prefixes = FindPrefixes(dm);
        ASSERT_FALSE(prefixes.anyQuantity.isEmpty());
        ASSERT_FALSE(prefixes.wholeBoxes.isEmpty());
        TSearchDBGrid* grid = window.Grid();
        window.activateWindow();
        grid->setFocus();

        // 3. Goods found by typing a name; a quantity typed into the grid.
        TypeText(grid, prefixes.anyQuantity.toLower());
        TRow row = CurrentRow(dm);
        EXPECT_TRUE(Q(row.name).startsWith(prefixes.anyQuantity, Qt::CaseInsensitive))
            << "typed " << prefixes.anyQuantity.toStdString() << ", found " << row.name;
        TypeDigits(grid, 7);
        EXPECT_EQ(dm.hdsOrder.FieldByName("ORDER").AsInteger(), 7);
        typed[row.id] = 7;
        shots_.Take(&window, "found-by-name");

        // 4. A row sold in whole boxes: a single piece stops the cursor.
        TypeText(grid, prefixes.wholeBoxes);
        row = CurrentRow(dm);
        ASSERT_TRUE(Q(row.name).startsWith(prefixes.wholeBoxes, Qt::CaseInsensitive)) << row.name;
        ASSERT_FALSE(AnyQuantity(row));
        TypeDigits(grid, 1);
        answers_.ExpectBox("box-rule", Q("Заказ должен быть кратен " + std::to_string(row.box)),
                           QStringLiteral("OK"), QStringLiteral("Программа электронного заказа"));
        QTest::keyClick(grid, Qt::Key_Down);
        ASSERT_TRUE(WaitFor([&] { return answers_.Done(); }, 5000)) << "the box rule did not stop the cursor";
        EXPECT_EQ(CurrentRow(dm).id, row.id) << "the cursor left the row with a wrong quantity";
        QTest::keyClick(grid, Qt::Key_Backspace);
        EXPECT_EQ(dm.hdsOrder.FieldByName("ORDER").AsInteger(), 0);
        TypeDigits(grid, row.box * 2);
        EXPECT_EQ(dm.hdsOrder.FieldByName("ORDER").AsInteger(), row.box * 2);
        typed[row.id] = row.box * 2;
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_NE(CurrentRow(dm).id, row.id);

        // 5. Goods found by a mask: a word of a name somewhere in the list.
        const int all = ShownCount(window);
        dm.hdsOrder.First();
        for (int i = 0; i < 1500; ++i) dm.hdsOrder.Next();
        const QString maskName = Q(CurrentRow(dm).name);
        QString mask = maskName.section(' ', 1, 1);
        if (mask.size() < 4) mask = maskName.mid(2, 5);
        mask = mask.left(6);
        dm.hdsOrder.First();
        window.Action("actFilterName")->trigger();
        auto* maskEdit = window.findChild<QLineEdit*>(QStringLiteral("edtFilterMask"));
        EXPECT_EQ(window.focusWidget(), maskEdit) << "the mask did not get the focus";
        TypeText(maskEdit, mask);
        QTest::keyClick(maskEdit, Qt::Key_Return);
        const int filtered = ShownCount(window);
        EXPECT_GT(filtered, 0);
        EXPECT_LT(filtered, all) << "mask " << mask.toStdString();
        row = CurrentRow(dm);
        EXPECT_TRUE(Q(row.name).contains(mask, Qt::CaseInsensitive)) << mask.toStdString() << " / " << row.name;
        grid->setFocus();
        const int byMask = AnyQuantity(row) ? 3 : row.box;
        TypeDigits(grid, byMask);
        typed[row.id] = byMask;
        shots_.Take(&window, "found-by-mask");
        window.Action("actFilterOrder")->trigger();
        QTest::qWait(50);
        EXPECT_EQ(ShownCount(window), static_cast<int>(typed.size()));
        EXPECT_EQ(OrderedLines(dm), typed);
        shots_.Take(&window, "ordered-lines");

        // 6. A comment.
        answers_.ExpectWindow(
            "comment", QStringLiteral("CommentsForm"), QStringLiteral("Комментарий к заказу"),
            [comment](QWidget& w) {
                w.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->setPlainText(comment);
                w.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            });
        window.Action("actComments")->trigger();
        EXPECT_TRUE(answers_.Done()) << answers_.Pending();
        EXPECT_EQ(TIniFile(dm.OrderSettingsFile(dm.CurrentOrder())).ReadString("Options", "Comments"),
                  comment.toStdString());

        // 7. The order printed to a PDF file from the preview.
        const fs::path pdf = kBuild / "typical-day" / "order.pdf";
        fs::remove(pdf);
        answers_.ExpectWindow(
            "print-preview", QStringLiteral("TReportPreview"), QStringLiteral("Предварительный просмотр - Order.frf"),
            [](QWidget& w) {
                auto& preview = static_cast<TReportPreview&>(w);
                preview.SaveAction()->trigger();
                preview.accept();
            });
        answers_.Expect(
            "save-pdf", [](QWidget& w) { return qobject_cast<QFileDialog*>(&w) != nullptr; },
            [pdf](QWidget& w) {
                auto& dialog = static_cast<QFileDialog&>(w);
                dialog.selectNameFilter(QStringLiteral("Документ PDF (*.pdf)"));
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name) name->setText(Q(pdf.string()));
                static_cast<QDialog&>(dialog).accept();
            });
        window.Action("actPrintOrder")->trigger();
        EXPECT_TRUE(answers_.Done()) << answers_.Pending();
        std::error_code ec;
        EXPECT_GT(fs::file_size(pdf, ec), 1000u) << pdf;
        {
            std::ifstream file(pdf, std::ios::binary);
            std::string head(5, '\0');
            file.read(head.data(), 5);
            EXPECT_EQ(head, "%PDF-");
        }
        ASSERT_TRUE(answers_.Failures().empty()) << answers_.Failures().front();

        // 8. The order sent.
        sentNumber = dm.CurrentOrder();
        answers_.ExpectWindow(
            "send-confirmation", QStringLiteral("OpenOrderForm"), QStringLiteral("Отправка заказов"),
            [](QWidget& w) {
                EXPECT_EQ(ShownNames(w, "dbgOrder"), 3) << "the order's lines do not all show";
                w.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            });
        answers_.ExpectWindow(
            "send-result", QStringLiteral("ExchResultForm"), QStringLiteral("Результат обмена данными"),
            [](QWidget& w) { w.findChild<QPushButton*>(QStringLiteral("btnClose"))->click(); });
        answers_.ExpectBox("new-order-after-sending", QStringLiteral("Начать новый заказ ?"), QStringLiteral("OK"));
        window.Action("actSend")->trigger();
        ASSERT_TRUE(WaitFor([&] { return answers_.Done(); }, 20000)) << "still expected: " << answers_.Pending();
        QTest::qWait(50);
        shots_.Take(&window, "after-sending");
        ASSERT_TRUE(answers_.Failures().empty()) << answers_.Failures().front();
        for (const char* ext : {".dbf", ".cdx", ".ini"})
            EXPECT_FALSE(fs::exists(data_ / "orders" / (sentNumber + ext))) << sentNumber << ext;
        const fs::path package = server_.UserRoot() / "orders" / (sentNumber + ".dbf");
        ASSERT_TRUE(fs::exists(package)) << package;
        EXPECT_EQ(PackageLines(package), typed) << Text(PackageLines(package)) << " / " << Text(typed);
        EXPECT_EQ(TIniFile(server_.UserRoot() / "orders" / (sentNumber + ".ini")).ReadString("Options", "Comments"),
                  comment.toStdString());

        // 9. The archive shows the order as delivered; it is loaded back.
        answers_.ExpectWindow(
            "archive", QStringLiteral("ArhivForm"), QStringLiteral("Архив"),
            [&dm, &sentNumber, this](QWidget& w) {
                EXPECT_EQ(Trim(dm.hdsArchivH.FieldByName("NUMBER").AsString()), sentNumber);
                EXPECT_TRUE(dm.hdsArchivH.FieldByName("CLOSED").AsBoolean()) << "not marked delivered";
                EXPECT_EQ(dm.hdsArchiv.RecordCount(), 3);
                EXPECT_EQ(ShownNames(w, "dbgArchiv"), 3) << "the archived lines do not all show";
                answers_.ExpectBox("archive-load-question", QStringLiteral("Загрузить данный заказ"),
                                   QStringLiteral("OK"));
                w.findChild<QPushButton*>(QStringLiteral("btnLoad"))->click();
            });
        window.Action("actArchive")->trigger();
        ASSERT_TRUE(WaitFor([&] { return answers_.Done(); }, 10000)) << "still expected: " << answers_.Pending();
        QTest::qWait(50);
        EXPECT_FALSE(dm.CurrentOrder().empty());
        EXPECT_NE(dm.CurrentOrder(), sentNumber);
        EXPECT_EQ(OrderedLines(dm), typed);
        shots_.Take(&window, "loaded-from-archive");

        // 10. The layout the user leaves behind, then the close question: keep it.
        QHeaderView* titles = grid->horizontalHeader();
        titles->moveSection(titles->visualIndex(grid->FindColumn("ORDER")), 0);
        grid->setColumnWidth(grid->FindColumn("NAME"), gridNameWidth);
        window.resize(windowSize);
        answers_.ExpectBox("close-question", QStringLiteral("Заказ не отправлен. Сохранить ?"),
                           QStringLiteral("Да"));
    });
    EXPECT_EQ(firstCode, 0);
    ExpectNoUnexpectedWindows();
    if (HasFatalFailure() || HasFailure()) {
        server_.Stop();
        return;
    }
    const std::vector<fs::path> kept = [&] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(data_ / "orders"))
            if (entry.path().extension() == ".dbf") files.push_back(entry.path());
        return files;
    }();
    ASSERT_EQ(kept.size(), 1u) << "the kept order";

    // 11. The program again: the same client, the kept order offered, the
    // grid's layout and the window's size as left.
    answers_.ExpectBox("unsent-orders-offer", QStringLiteral("Найдено неотправленных заказов: 1"),
                       QStringLiteral("OK"), QStringLiteral("Внимание"));
    answers_.ExpectWindow(
        "open-kept-order", QStringLiteral("OpenOrderForm"), QStringLiteral("Открытие заказа"),
        [](QWidget& w) { w.findChild<QPushButton*>(QStringLiteral("btnOk"))->click(); });
    const int secondCode = Run([&](TMainForm& window, TDM& dm) {
        ASSERT_TRUE(WaitFor([&] { return window.Activated() && answers_.Done() && !dm.CurrentOrder().empty(); }, 10000))
            << "still expected: " << answers_.Pending() << "; active: " << Describe(QApplication::activeModalWidget());
        QTest::qWait(50);
        shots_.Take(&window, "second-start");
        EXPECT_EQ(dm.hdsClients.FieldByName("ID").AsInteger(), clientId);
        EXPECT_EQ(dm.CurrentOrder(), kept.front().stem().string());
        EXPECT_EQ(OrderedLines(dm), typed);
        TSearchDBGrid* grid = window.Grid();
        EXPECT_EQ(grid->horizontalHeader()->visualIndex(grid->FindColumn("ORDER")), 0);
        EXPECT_EQ(grid->columnWidth(grid->FindColumn("NAME")), gridNameWidth);
        EXPECT_EQ(window.size(), windowSize);
        // Closed without a change: the order is asked about again; dropped now.
        answers_.ExpectBox("close-question-again", QStringLiteral("Заказ не отправлен. Сохранить ?"),
                           QStringLiteral("Нет"));
    });
    EXPECT_EQ(secondCode, 0);
    ExpectNoUnexpectedWindows();
    for (const auto& entry : fs::directory_iterator(data_ / "orders"))
        EXPECT_NE(entry.path().extension(), ".dbf") << entry.path();
    server_.Stop();
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(shots_.Folder()))
        if (entry.path().extension() == ".png") {
            ++pictures;
            EXPECT_GT(entry.file_size(), 1000u) << entry.path();
        }
    EXPECT_GE(pictures, 20);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count() / 1000.0;
    std::cout << "the typical day took " << seconds << " s; pictures in " << shots_.Folder() << "\n";
}
