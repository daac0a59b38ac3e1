// A typical day in the real program (RunProgram), driven as a person drives
// it: keys to whatever has the focus, clicks on what shows, results read from
// the screen and from disk (tests/userlevel). A fresh demo data folder whose
// price list is from the day before yesterday, the demo supplier served over
// HTTPS by scripts/supplier-server. The day: the freshness question and the
// new price list, quantities typed into the grid, goods found by name (е
// typed for ё) and by code, the ordered lines (F4), a comment, the print
// preview saved as PDF, the order exported, sent and read back from the
// server, loaded again from the archive, a quick order, the help; then the
// program again with the kept order. Each step leaves a picture in
// <build>/typical-day.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>

#include "common/IniFile.h"
#include "tests/typicalday/DayFiles.h"
#include "tests/typicalday/DaySupport.h"
#include "tests/userlevel/UserLevel.h"
#include "ui/main/MainForm.h"
#include "ui/main/ProgramRun.h"

namespace fs = std::filesystem;
using namespace typical_day;
using namespace userlevel;

namespace {

const fs::path kBuild = MIRVAK_BINARY_DIR;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The main window's price grid, as shown.
QAbstractItemView* PriceGrid(QWidget& window) { return VisibleView(&window, QStringLiteral("Grid")); }

// The number of rows the filter bar reports ("3 000 позиций").
int ShownCount(QWidget& window) {
    QString text = LabelText(&window, QStringLiteral("lblRecordCount"));
    text = text.left(text.indexOf(QStringLiteral("пози")));
    text.remove(QRegularExpression(QStringLiteral("\\D")));
    return text.isEmpty() ? -1 : text.toInt();
}

// The open order's number from the window's caption ("… Заказ № 0001-0002").
std::string OrderNumber(QWidget& window) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Заказ № (\\S+)")).match(window.windowTitle());
    return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

// Digits typed one by one.
void TypeQuantity(int quantity) { Type(QString::number(quantity)); }

// The quantities the ordered-lines view (F4) shows: code -> quantity.
std::map<std::string, int> ShownOrder(QAbstractItemView* grid) {
    std::map<std::string, int> lines;
    const QStringList codes = ColumnTexts(grid, QStringLiteral("Код"));
    const QStringList quantities = ColumnTexts(grid, QStringLiteral("Заказ"));
    for (int i = 0; i < codes.size() && i < quantities.size(); ++i)
        if (quantities[i].toInt() > 0) lines[codes[i].toStdString()] = quantities[i].toInt();
    return lines;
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
        // The supplier's catalogue has grown since the client's copy was made.
        server_.MakeDemo(3000);
        server_.Start();
        data_ = root_ / "data";
        ASSERT_EQ(Shell(Quoted(MIRVAK_INIT) + " --demo --rows 2000 --server https://127.0.0.1:" +
                        std::to_string(server_.Port()) + "/mirvak/ --login demo:demo " + Quoted(data_) +
                        " >/dev/null"),
                  0);
        // Descriptions with every price list: an instruction file the
        // program takes at start.
        ASSERT_EQ(Shell("printf 'DEF_INFO=True\\r\\n' >" + Quoted(data_ / "params.inf")), 0);
        // The server's certificate is its own making: the client trusts it.
        fs::copy_file(server_.Root() / "ssl" / "server.crt", data_ / "openssl" / "server.crt");
        // The price list came the day before yesterday.
        fs::last_write_time(data_ / "price.dbf",
                            fs::last_write_time(data_ / "price.dbf") - std::chrono::hours(48));
    }

    // One run of the program; day gets the main window once it shows and
    // drives it; the run ends when the window closes.
    int Run(const std::function<void(QWidget&)>& day) {
        const QStringList arguments{QApplication::applicationFilePath(), "--data-dir", Q(data_.string())};
        TProgramHooks hooks;
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [] {
            ADD_FAILURE() << "the window did not close; windows: " << TopLevels();
            QCoreApplication::exit(1);
        });
        hooks.onShown = [&](TMainForm& window, TDM&) {
            day(window);
            if (HasFailure()) {
                // A day that failed midway leaves its order without keeping it.
                answers_.Forget();
                answers_.ExpectBox("close-after-failure", QStringLiteral("Заказ не отправлен. Сохранить ?"),
                                   QStringLiteral("Нет"));
            }
            // The day ends as a person ends it: Alt+F4 (answered by what
            // the day expects).
            QTimer::singleShot(0, &window, [] { Press(Qt::Key_F4, Qt::AltModifier); });
            stuck.start(20000);
        };
        return RunProgram(*qApp, arguments, hooks);
    }

    // Waits until the expected modal windows are answered and the window is
    // active again.
    bool Back(QWidget& window, int ms = 20000) {
        return Wait([&] { return answers_.Done() && !QApplication::activeModalWidget(); }, ms) &&
               WaitActive(&window, 5000);
    }

    // Waits while the program runs; false on time-out or an unexpected window.
    bool Wait(const std::function<bool()>& condition, int ms = 20000) {
        WaitFor([&] { return condition() || !answers_.Failures().empty(); }, ms);
        return condition() && answers_.Failures().empty();
    }

    void ExpectNoUnexpectedWindows() {
        for (const std::string& failure : answers_.Failures()) ADD_FAILURE() << failure;
        EXPECT_TRUE(answers_.Done()) << "still expected: " << answers_.Pending();
    }

    // A file name typed into the file dialog that has the focus, then Enter.
    static void SaveAs(const fs::path& file) {
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(Q(file.string()));
        if (QApplication::activePopupWidget()) Press(Qt::Key_Escape);
        Press(Qt::Key_Return);
    }

    fs::path root_;
    TSupplierServer server_;
    TShots shots_;
    TModalAnswers answers_;
    fs::path data_;
};

}  // namespace

TEST_F(TTypicalDay, WithKeysAndClicks) {
    const auto started = std::chrono::steady_clock::now();
    const QString comment = QStringLiteral("Доставка до обеда, звонить заранее");
    std::string sentNumber;
    std::map<std::string, int> typed;
    std::vector<std::string> resultLines;

    const int firstCode = Run([&](QWidget& window) {
        // 1. The demo folder's supplier message was read on the day it was
        // made, and the same day's message the exchange brings is not shown
        // again. The price list is from the day before yesterday: a new one.
        answers_.ExpectBox("freshness-question", QStringLiteral("Прайс-лист устарел"), QStringLiteral("OK"));
        answers_.ExpectWindow("exchange-result", QStringLiteral("ExchResultForm"),
                              QStringLiteral("Результат обмена данными"), [&resultLines](QWidget& w) {
                                  for (const QString& line : EditText(&w, QStringLiteral("Memo")).split('\n'))
                                      resultLines.push_back(line.toStdString());
                                  EXPECT_TRUE(ClickButton(QStringLiteral("Закрыть"), &w));
                              });
        answers_.ExpectBox("new-order-question", QStringLiteral("Начать новый заказ ?"), QStringLiteral("OK"));
        ASSERT_TRUE(Back(window, 60000) && !OrderNumber(window).empty())
            << "the start did not end; still expected: " << answers_.Pending() << "; windows: " << TopLevels();
        QTest::qWait(50);
        shots_.Take(&window, "new-price-list");
        std::string allResult;
        for (const std::string& line : resultLines) allResult += line + "\n";
        for (const char* line : {"Получен прайс-лист price\n", "Получен файл изображений images1.zip\n",
                                 "Загружены описания\n"})
            EXPECT_NE(allResult.find(line), std::string::npos) << line << " not in:\n" << allResult;
        EXPECT_TRUE(ExistsAnyCase(data_ / "info.dbf"));
        EXPECT_TRUE(ExistsAnyCase(data_ / "message.htm"));
        EXPECT_EQ(ShownCount(window), 3000) << "the grid does not show the new list";
        QAbstractItemView* grid = PriceGrid(window);
        ASSERT_NE(grid, nullptr);

        // 2. The grid has the keys once the order is open: a name typed
        // finds the goods, digits are their quantity.
        if (KeyTarget() != grid) {
            // A person would click into the grid; the day goes on that way.
            ADD_FAILURE() << "the grid did not get the keys when the order opened; they go to "
                          << Describe(KeyTarget());
            ClickCell(grid, 0, ColumnByTitle(grid, QStringLiteral("Наименование")));
        }
        // Goods sold by the piece (a box of 1) from the middle of the list,
        // found by the first letters of their name (a digit would be a
        // quantity).
        const QStringList names = ColumnTexts(grid, QStringLiteral("Наименование"));
        const QStringList boxes = ColumnTexts(grid, QStringLiteral("Упаковка"));
        QString prefix;
        for (int row = 200; row < names.size() && prefix.size() < 3; ++row) {
            if (boxes.value(row).toInt() > 1) continue;
            prefix.clear();
            for (const QChar ch : names[row].left(9)) {
                if (!ch.isLetter() && ch != QLatin1Char(' ')) break;
                prefix += ch;
            }
            prefix = prefix.trimmed();
        }
        ASSERT_GE(prefix.size(), 3) << "no goods sold by the piece";
        Type(prefix.toLower());
        EXPECT_TRUE(CellText(grid, QStringLiteral("Наименование")).startsWith(prefix, Qt::CaseInsensitive))
            << "typed " << prefix.toStdString() << ", found "
            << CellText(grid, QStringLiteral("Наименование")).toStdString();
        // A quantity the goods' box rule takes: seven pieces, or a box.
        const int firstBox = std::max(1, CellText(grid, QStringLiteral("Упаковка")).toInt());
        const int firstQuantity = firstBox > 1 ? firstBox : 7;
        TypeQuantity(firstQuantity);
        EXPECT_EQ(CellText(grid, QStringLiteral("Заказ")), QString::number(firstQuantity));
        const std::string firstCode = CellText(grid, QStringLiteral("Код")).toStdString();
        typed[firstCode] = firstQuantity;
        shots_.Take(&window, "found-by-name");

        // 3. The name filter (Ctrl+F): "зеленый" typed, "зелёный" found.
        const int all = ShownCount(window);
        Press(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(KeyTarget()->objectName(), QStringLiteral("edtFilterMask"));
        Type(QStringLiteral("зеленый"));
        Press(Qt::Key_Return);
        QTest::qWait(50);
        const int green = ShownCount(window);
        EXPECT_GT(green, 0) << "е typed for ё finds nothing";
        EXPECT_LT(green, all);
        const QStringList greenNames = ColumnTexts(grid, QStringLiteral("Наименование"));
        const auto otherName = std::find_if(greenNames.begin(), greenNames.end(), [](const QString& name) {
            return !name.contains(QStringLiteral("зелёный"), Qt::CaseInsensitive) &&
                   !name.contains(QStringLiteral("зеленый"), Qt::CaseInsensitive);
        });
        EXPECT_TRUE(green == 0 || otherName == greenNames.end()) << "shown " << otherName->toStdString();
        shots_.Take(&window, "found-by-name-filter");
        if (green > 0) {
            EXPECT_TRUE(ClickCell(grid, 0, ColumnByTitle(grid, QStringLiteral("Наименование"))));
            EXPECT_EQ(KeyTarget(), grid);
            // A whole box: right whatever the goods' box rule.
            const int box = std::max(1, CellText(grid, QStringLiteral("Упаковка")).toInt());
            TypeQuantity(box);
            EXPECT_EQ(CellText(grid, QStringLiteral("Заказ")), QString::number(box));
            typed[CellText(grid, QStringLiteral("Код")).toStdString()] = box;
        }

        // 4. The code filter (F6): the codes that begin with what is typed.
        Press(Qt::Key_F3);
        const QString code = ColumnTexts(grid, QStringLiteral("Код")).value(1500);
        ASSERT_FALSE(code.isEmpty());
        const QString codePrefix = code.left(code.size() - 1);
        Press(Qt::Key_F6);
        EXPECT_EQ(KeyTarget()->objectName(), QStringLiteral("edtFilterMask"));
        Type(codePrefix);
        Press(Qt::Key_Return);
        QTest::qWait(50);
        const QStringList codes = ColumnTexts(grid, QStringLiteral("Код"));
        EXPECT_GT(ShownCount(window), 0);
        EXPECT_LT(ShownCount(window), all) << "the code filter did not filter";
        const auto otherCode = std::find_if(codes.begin(), codes.end(),
                                            [&](const QString& shown) { return !shown.startsWith(codePrefix); });
        EXPECT_TRUE(otherCode == codes.end()) << "typed " << codePrefix.toStdString() << ", shown "
                                              << otherCode->toStdString();
        const int codeRow = static_cast<int>(codes.indexOf(code));
        if (codeRow >= 0 && ClickCell(grid, codeRow, ColumnByTitle(grid, QStringLiteral("Наименование")))) {
            const int boxes2 = 2 * std::max(1, CellText(grid, QStringLiteral("Упаковка")).toInt());
            TypeQuantity(boxes2);
            EXPECT_EQ(CellText(grid, QStringLiteral("Заказ")), QString::number(boxes2));
            typed[code.toStdString()] = boxes2;
        }
        shots_.Take(&window, "found-by-code");

        // 5. The ordered lines (F4).
        Press(Qt::Key_F4);
        QTest::qWait(50);
        EXPECT_EQ(ShownCount(window), static_cast<int>(typed.size()));
        EXPECT_EQ(ShownOrder(grid), typed);
        shots_.Take(&window, "ordered-lines");
        const std::string number = OrderNumber(window);

        // 6. A comment (Ctrl+M), typed and confirmed.
        answers_.ExpectWindow("comment", QStringLiteral("CommentsForm"), QStringLiteral("Комментарий к заказу"),
                              [comment](QWidget& w) {
                                  Type(comment);
                                  EXPECT_TRUE(ClickButton(QStringLiteral("btnOk"), &w));
                              });
        Press(Qt::Key_M, Qt::ControlModifier);
        ASSERT_TRUE(Back(window)) << answers_.Pending() << "; windows: " << TopLevels();
        EXPECT_EQ(TIniFile(data_ / "orders" / (number + ".ini")).ReadString("Options", "Comments"),
                  comment.toStdString());

        // 7. The print preview (Ctrl+P), saved as PDF.
        const fs::path pdf = kBuild / "typical-day" / "order.pdf";
        fs::remove(pdf);
        answers_.ExpectWindow("print-preview", QStringLiteral("TReportPreview"),
                              QStringLiteral("Предварительный просмотр - Order.frf"), [this, pdf](QWidget& w) {
                                  answers_.Expect(
                                      "save-pdf", [](QWidget& d) { return IsFileDialog(d); },
                                      [pdf](QWidget&) { SaveAs(pdf); });
                                  EXPECT_TRUE(ClickButton(QStringLiteral("Сохранить"), &w));
                                  EXPECT_TRUE(ClickButton(QStringLiteral("Закрыть"), &w));
                              });
        Press(Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(Back(window)) << answers_.Pending() << "; windows: " << TopLevels();
        EXPECT_EQ(FileHead(pdf, 5), "%PDF-") << pdf;

        // 8. The order exported (Ctrl+S) into a workbook.
        const fs::path workbook = kBuild / "typical-day" / "order.xlsx";
        fs::remove(workbook);
        answers_.Expect(
            "export-order", [](QWidget& d) { return IsFileDialog(d); },
            [workbook](QWidget&) { SaveAs(workbook); });
        answers_.ExpectBox("export-done", Q("Сохранено записей: " + std::to_string(typed.size())), QStringLiteral("OK"),
                           QStringLiteral("Информация"));
        Press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(Back(window)) << answers_.Pending() << "; windows: " << TopLevels();
        EXPECT_EQ(FileHead(workbook, 2), "PK") << workbook;
        ASSERT_TRUE(answers_.Failures().empty()) << answers_.Failures().front();

        // 9. Sent with the toolbar's "Отправить".
        sentNumber = number;
        answers_.ExpectWindow("send-confirmation", QStringLiteral("OpenOrderForm"), QStringLiteral("Отправка заказов"),
                              [&typed](QWidget& w) {
                                  EXPECT_EQ(static_cast<size_t>(
                                                ColumnTexts(VisibleView(&w, "dbgOrder"), "Наименование").size()),
                                            typed.size());
                                  EXPECT_TRUE(ClickButton(QStringLiteral("btnOk"), &w));
                              });
        answers_.ExpectWindow("send-result", QStringLiteral("ExchResultForm"), QStringLiteral("Результат обмена данными"),
                              [](QWidget& w) { EXPECT_TRUE(ClickButton(QStringLiteral("Закрыть"), &w)); });
        answers_.ExpectBox("new-order-after-sending", QStringLiteral("Начать новый заказ ?"), QStringLiteral("OK"));
        EXPECT_TRUE(ClickButton(QStringLiteral("Отправить"), &window));
        ASSERT_TRUE(Back(window)) << answers_.Pending() << "; windows: " << TopLevels();
        QTest::qWait(50);
        shots_.Take(&window, "after-sending");
        EXPECT_FALSE(fs::exists(data_ / "orders" / (sentNumber + ".dbf")));
        const fs::path package = server_.UserRoot() / "orders" / (sentNumber + ".dbf");
        ASSERT_TRUE(fs::exists(package)) << package;
        EXPECT_EQ(PackageLines(package), typed) << Text(PackageLines(package)) << " / " << Text(typed);
        EXPECT_EQ(TIniFile(server_.UserRoot() / "orders" / (sentNumber + ".ini")).ReadString("Options", "Comments"),
                  comment.toStdString());

        // 10. The archive (Ctrl+A): the sent order loaded into a new one.
        answers_.ExpectWindow("archive", QStringLiteral("ArhivForm"), QStringLiteral("Архив"), [&typed, this](QWidget& w) {
            EXPECT_EQ(static_cast<size_t>(ColumnTexts(VisibleView(&w, "dbgArchiv"), "Наименование").size()),
                      typed.size());
            answers_.ExpectBox("archive-load-question", QStringLiteral("Загрузить данный заказ"), QStringLiteral("OK"));
            EXPECT_TRUE(ClickButton(QStringLiteral("btnLoad"), &w));
        });
        Press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(Back(window)) << answers_.Pending() << "; windows: " << TopLevels();
        QTest::qWait(50);
        EXPECT_NE(OrderNumber(window), sentNumber);
        Press(Qt::Key_F4);
        QTest::qWait(50);
        EXPECT_EQ(ShownOrder(grid), typed) << "the order loaded from the archive";
        shots_.Take(&window, "loaded-from-archive");

        // 11. A quick order (Ctrl+Shift+V): a code and a quantity typed as a
        // list, added to what is ordered.
        const std::string quick = firstCode;
        const int added = 5 * firstBox;
        answers_.ExpectWindow("quick-order", QStringLiteral("QuickOrderForm"), QStringLiteral("Вставить список"),
                              [quick, added](QWidget& w) {
                                  Type(Q(quick) + QLatin1Char(' ') + QString::number(added));
                                  // "ОК" is there once the preview has read the list.
                                  EXPECT_TRUE(WaitFor([&w] { return FindButton(&w, QStringLiteral("ОК")); }, 5000))
                                      << "the list was not taken: " << LabelText(&w, "lblSummary").toStdString();
                                  if (!ClickButton(QStringLiteral("ОК"), &w)) Press(Qt::Key_Escape);
                              });
        Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(Back(window)) << answers_.Pending() << "; windows: " << TopLevels();
        Press(Qt::Key_F4);
        QTest::qWait(50);
        typed[quick] += added;
        EXPECT_EQ(ShownOrder(grid), typed) << "after the quick order";

        // 12. The help from the toolbar, closed with Esc.
        answers_.ExpectWindow("help", QStringLiteral("THelpForm"), QStringLiteral("Помощь"),
                              [](QWidget&) { Press(Qt::Key_Escape); });
        EXPECT_TRUE(ClickButton(QStringLiteral("Помощь"), &window));
        ASSERT_TRUE(Back(window)) << answers_.Pending() << "; windows: " << TopLevels();

        answers_.ExpectBox("close-question", QStringLiteral("Заказ не отправлен. Сохранить ?"), QStringLiteral("Да"));
    });
    EXPECT_EQ(firstCode, 0);
    ExpectNoUnexpectedWindows();
    server_.Stop();
    if (HasFailure()) return;

    // 13. The program again: the kept order offered and opened.
    answers_.ExpectBox("unsent-orders-offer", QStringLiteral("Найдено неотправленных заказов: 1"),
                       QStringLiteral("OK"), QStringLiteral("Внимание"));
    answers_.ExpectWindow("open-kept-order", QStringLiteral("OpenOrderForm"), QStringLiteral("Открытие заказа"),
                          [](QWidget& w) { EXPECT_TRUE(ClickButton(QStringLiteral("btnOk"), &w)); });
    const int secondCode = Run([&](QWidget& window) {
        ASSERT_TRUE(Back(window) && !OrderNumber(window).empty())
            << answers_.Pending();
        QTest::qWait(50);
        shots_.Take(&window, "second-start");
        QAbstractItemView* grid = PriceGrid(window);
        EXPECT_EQ(KeyTarget(), grid) << "the keys go to " << Describe(KeyTarget());
        Press(Qt::Key_F4);
        QTest::qWait(50);
        EXPECT_EQ(ShownOrder(grid), typed);
        answers_.ExpectBox("close-question-again", QStringLiteral("Заказ не отправлен. Сохранить ?"),
                           QStringLiteral("Нет"));
    });
    EXPECT_EQ(secondCode, 0);
    ExpectNoUnexpectedWindows();
    for (const auto& entry : fs::directory_iterator(data_ / "orders"))
        EXPECT_NE(entry.path().extension(), ".dbf") << entry.path();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count() / 1000.0;
    std::cout << "the typical day took " << seconds << " s; pictures in " << shots_.Folder()
              << "; windows brought to the front by hand: " << Reactivations() << "\n";
}
