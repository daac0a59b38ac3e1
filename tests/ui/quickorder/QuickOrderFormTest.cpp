// The quick-order window over an open demo order: a pasted mixed list and its
// preview (found lines, an unknown code, a quantity that is no number, a
// quantity that is no whole number of boxes, a code twice adding up, a title
// line), "ОК" writing the found lines and keeping the refused ones, the
// switches refreshing the preview, "Отмена" writing nothing, failures shown
// with the list kept, and the main window's "Вставить список..." with its
// shortcut and enabling.
#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "store/DModule.h"
#include "store/QuickOrderMatch.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "tests/ui/quickorder/QuickOrderTestSupport.h"
#include "ui/common/NumberText.h"
#include "ui/config/ModalRunner.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/main/StatusPanels.h"
#include "ui/quickorder/QuickOrderFileChooser.h"

using namespace quick_test;
using M = TQuickOrderPreviewModel;

namespace {

// Turns the tests' std::string text, which holds UTF-8 bytes (Cyrillic headings, codes, reasons),
// into a QString, so it compares equal with the text the form shows.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}


}  // namespace

TEST(QuickOrderForm, MixedListPreviewThenOkWritesTheFoundLinesAndKeepsTheRefused) {
    TMainWindowFixture f;
    // OK answers the question asked while the window opens, so an order is open. The third test's
    // Cancel shows the other case. Clear then drops the boxes shown during opening, so the check
    // at the end sees only this test's boxes.
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& window = f.Open();
    f.Port().Clear();
    TDM& dm = f.DM();
    // The skip of 1 makes b a different piece row from a. Since box.box is above 1, box + 1 leaves
    // a remainder of 1 and is never a whole number of boxes: a box of 6 gives 7.
    const TRow a = FindRow(dm, false), b = FindRow(dm, false, 1), box = FindRow(dm, true);
    const std::string boxed = std::to_string(box.box + 1);

    TQuickOrderForm form(dm, &window);
    // In Fatal mode the tester checks every signal and index the preview model gives while the
    // list changes, and it aborts the test on the first inconsistency.
    QAbstractItemModelTester tester(form.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Вставить список"));
    EXPECT_TRUE(form.rbCode->isChecked());
    EXPECT_TRUE(form.rbAdd->isChecked());
    EXPECT_FALSE(form.btnOk->isEnabled());

    // Pasted as a spreadsheet's cells would be, each line its own way.
    const std::string list = "Код;Количество\n" + a.id + ";3\nXYZ404;1\n" + b.id + ";abc\n" +
                             box.id + "\t" + boxed + "\n" + a.id + " 4\n" + b.id + ",2\n";
    QGuiApplication::clipboard()->setText(Q(list));
    form.memList->setFocus();
    // The list goes in through Ctrl+V, the user's paste path, rather than through setPlainText.
    QTest::keyClick(form.memList, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(form.memList->toPlainText(), Q(list));
    // The refresh is delayed, so right after the paste the model is still empty. WaitForLines then
    // polls for up to 3 seconds.
    EXPECT_EQ(form.Model()->rowCount(), 0);  // the preview waits for the typing to stop
    ASSERT_TRUE(WaitForLines(form, 6));

    struct TExpected {
        int line;
        std::string code, quantity, rowQuantity, reason;
        const TRow* row;
    };
    // Refused lines show an empty row quantity. A line whose code is found but is refused, like b
    // with "abc", still shows the row's name and price through row.
    const std::vector<TExpected> expected{
        {2, a.id, "3", "7", "", &a},
        {3, "XYZ404", "1", "", "код не найден", nullptr},
        {4, b.id, "abc", "", "количество не число", &b},
        {5, box.id, boxed, "", "не кратно упаковке " + std::to_string(box.box), &box},
        {6, a.id, "4", "7", "", &a},
        {7, b.id, "2", "2", "", &b},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const TExpected& e = expected[i];
        const int r = static_cast<int>(i);
        SCOPED_TRACE(e.line);
        EXPECT_EQ(Cell(form, r, M::ColLine), QString::number(e.line));
        EXPECT_EQ(Cell(form, r, M::ColCode), Q(e.code));
        EXPECT_EQ(Cell(form, r, M::ColQuantity), Q(e.quantity));
        EXPECT_EQ(Cell(form, r, M::ColRowQuantity), Q(e.rowQuantity));
        EXPECT_EQ(Cell(form, r, M::ColReason), Q(e.reason));
        EXPECT_EQ(Cell(form, r, M::ColName), e.row ? Q(e.row->name) : QString());
        EXPECT_EQ(Cell(form, r, M::ColPrice),
                  e.row ? NumberText(e.row->priceFor, 2) : QString());
    }
    EXPECT_TRUE(form.lblSummary->text().startsWith(QStringLiteral("К записи: 3, отклонено: 3")))
        << form.lblSummary->text().toStdString();
    EXPECT_TRUE(form.btnOk->isEnabled());
    EXPECT_TRUE(Quantities(dm).empty());  // nothing written before "ОК"

    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    // Only the two rows change: a gets 7 and b gets 2. OrderedLinesTotal counts order rows (2),
    // while LinesWritten further down counts list lines (3).
    const std::map<std::string, int> written{{a.id, 7}, {b.id, 2}};
    EXPECT_EQ(Quantities(dm), written);
    EXPECT_EQ(dm.OrderedLinesTotal(), 2);
    // The 0.005 tolerance is half a unit of the second decimal, so the sum is checked to within
    // rounding of the prices.
    EXPECT_NEAR(dm.OrderSumTotal(), 7 * a.priceFor + 2 * b.priceFor, 0.005);
    // Panel 5 of the status bar counts the ordered positions after the write.
    EXPECT_EQ(window.Status()->Text(5), QStringLiteral("Позиций: 2"));

    // The window stays with the refused lines alone, ready to be copied.
    EXPECT_TRUE(form.isVisible());
    // After "ОК" the dialog is not closed as accepted while refused lines remain.
    EXPECT_NE(form.result(), QDialog::Accepted);
    // The kept list drops the heading and rewrites each refused line as code, tab, quantity,
    // whatever its separator was in the pasted text.
    EXPECT_EQ(form.memList->toPlainText(),
              Q("XYZ404\t1\n" + b.id + "\tabc\n" + box.id + "\t" + boxed + "\n"));
    EXPECT_TRUE(form.lblResult->isVisibleTo(&form));
    EXPECT_TRUE(form.lblResult->text().startsWith(QStringLiteral("Записано в заказ строк списка: 3.")))
        << form.lblResult->text().toStdString();
    ASSERT_EQ(form.Model()->rowCount(), 3);
    // With no found lines left, "ОК" is disabled, so the refused lines cannot be written a second
    // time.
    EXPECT_EQ(form.Preview().FoundLines(), 0);
    EXPECT_FALSE(form.btnOk->isEnabled());
    EXPECT_EQ(form.LinesWritten(), 3);
    // Any message box shown during the test is reported as a failure with its text.
    for (const auto& shown : f.Port().Boxes()) ADD_FAILURE() << shown.text;
}

// Row a starts at 5. In the default Add mode, 3 shows 8; after the Replace switch it shows 3.
// Under the article switch the row's ID no longer matches, but its article does.
TEST(QuickOrderForm, SwitchesRefreshThePreviewAndCancelWritesNothing) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& window = f.Open();
    TDM& dm = f.DM();
    const TRow a = FindRow(dm, false);
    std::string article;
    {
        // Moves to row a by its record number, reads its article and posts 5 into ORDER, all
        // before the form is built.
        dm.hdsOrder.GotoBookmark(std::to_string(a.recNo));
        article = Trimmed(dm.hdsOrder.FieldByName("ARTICLE").AsString());
        dm.hdsOrder.Edit();
        dm.hdsOrder.FieldByName("ORDER").SetAsInteger(5);
        dm.hdsOrder.Post();
    }
    ASSERT_FALSE(article.empty());
    // The snapshot already holds the 5, so Cancel has to leave exactly that.
    const std::map<std::string, int> before = Quantities(dm);

    TQuickOrderForm form(dm, &window);
    form.show();
    // The article switch is checked for being enabled only after asserting that the order has an
    // article.
    ASSERT_TRUE(QuickOrderHasArticle(dm));
    EXPECT_TRUE(form.rbArticle->isEnabled());
    form.memList->setPlainText(Q(a.id + " 3"));
    ASSERT_TRUE(WaitForLines(form, 1));
    EXPECT_EQ(Cell(form, 0, M::ColRowQuantity), QStringLiteral("8"));  // added to the 5 held

    QTest::mouseClick(form.rbReplace, Qt::LeftButton);
    // Switching only schedules a refresh, so the cell is polled until the new quantity shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Cell(form, 0, M::ColRowQuantity) == QStringLiteral("3"); }));

    // By article the code is unknown, the row's article finds it.
    QTest::mouseClick(form.rbArticle, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Cell(form, 0, M::ColReason) == QStringLiteral("код не найден"); }));
    form.memList->setPlainText(Q(article + " 3"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Model()->Preview().FoundLines() == 1; }));
    EXPECT_EQ(Cell(form, 0, M::ColName), Q(a.name));

    // Cancel rejects and hides the form, the quantities stay as before (the 5 included), and the
    // written-line count stays 0.
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Quantities(dm), before);
    EXPECT_EQ(form.LinesWritten(), 0);
}

// IdCancel declines opening an order at the start, so the command starts disabled and its shortcut
// opens nothing.
TEST(QuickOrderForm, MainWindowCommandNeedsAnOpenOrderAndOpensOnItsShortcut) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdCancel);  // no order at the start
    TMainForm& window = f.Open();
    f.Port().Clear();
    TDM& dm = f.DM();
    QAction* action = f.Action("actQuickOrder");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Вставить список..."));
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    auto* orderMenu = window.menuBar()->findChild<QMenu*>(QStringLiteral("itmOrder"));
    ASSERT_NE(orderMenu, nullptr);
    EXPECT_TRUE(orderMenu->actions().contains(action));
    EXPECT_FALSE(action->isEnabled());

    int shown = 0;
    std::string id;
    // The seam replaces how modal dialogs are run. The lambda counts each dialog, rejects any that
    // is not the quick-order form, and otherwise fills in the list, presses "ОК" and returns the
    // form's result. id is captured by reference, so it takes the value set just before the
    // shortcut.
    TSeamScope<TModalRunner> runner(SetModalRunner, [&](QDialog& dialog) {
        ++shown;
        auto* form = qobject_cast<TQuickOrderForm*>(&dialog);
        if (!form) return static_cast<int>(QDialog::Rejected);
        EXPECT_EQ(form->objectName(), QStringLiteral("QuickOrderForm"));
        form->memList->setPlainText(Q(id + "\t2"));
        EXPECT_EQ(form->Preview().FoundLines(), 1);
        form->btnOk->click();
        return form->result();
    });
    window.Grid()->setFocus();
    // The shortcut is pressed while the command is disabled, so the runner is not called and shown
    // stays 0.
    QTest::keyClick(window.Grid(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown, 0);

    // Opening a new order is what enables the quick-order command.
    action = f.Action("actNewOrder");
    action->trigger();
    ASSERT_TRUE(dm.hdsOrder.Active());
    EXPECT_TRUE(f.Action("actQuickOrder")->isEnabled());
    id = FindRow(dm, false).id;
    window.Grid()->setFocus();
    QTest::keyClick(window.Grid(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Quantities(dm), (std::map<std::string, int>{{id, 2}}));
    EXPECT_EQ(window.Status()->Text(5), QStringLiteral("Позиций: 1"));
    // The grid shows the new quantity on the row.
    dm.hdsOrder.GotoBookmark(std::to_string(FindRow(dm, false).recNo));
    const int row = dm.hdsOrder.CurrentRow();
    QAbstractItemModel* grid = window.Grid()->model();
    EXPECT_EQ(grid->data(grid->index(row, window.Grid()->FindColumn("ORDER"))).toString().trimmed(),
              QStringLiteral("2"));
    for (const auto& box : f.Port().Boxes()) ADD_FAILURE() << box.text;
}

// Two failures: a bad file, and an order closed under the open window. Each shows one message box
// and leaves the list, the summary and the order as they were.
TEST(QuickOrderForm, FailuresShowTheirMessageAndKeepTheList) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& window = f.Open();
    f.Port().Clear();
    TDM& dm = f.DM();
    const TRow a = FindRow(dm, false);
    const std::string list = a.id + " 2\n";
    TQuickOrderForm form(dm, &window);
    form.show();
    form.memList->setPlainText(Q(list));
    ASSERT_TRUE(WaitForLines(form, 1));
    // The summary is kept to show that the failed write leaves it unchanged.
    const QString summary = form.lblSummary->text();

    // A file that is not what its name says.
    const std::filesystem::path fake = f.Folder() / "out" / "list.xlsx";
    {
        // The file holds semicolon-separated text under an .xlsx name. Reading it fails with one
        // box that names the file.
        std::ofstream out(fake);
        out << a.id << ";5\n";
    }
    // The chooser seam returns the fake path instead of asking the user.
    TSeamScope<TQuickOrderFileChooser> chooser(SetQuickOrderFileChooser,
                                               [&](QWidget*) { return fake; });
    QTest::mouseClick(form.btnFromFile, Qt::LeftButton);
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    EXPECT_NE(f.Port().Boxes()[0].text.find("list.xlsx"), std::string::npos) << f.Port().Boxes()[0].text;
    EXPECT_EQ(form.memList->toPlainText(), Q(list));

    // The order went away under the window: the write refuses, nothing changes.
    const std::string number = dm.CurrentOrder();
    dm.CloseCurrentOrder(false);
    // The write is refused with one message. The window stays with its list and summary, the
    // progress bar is hidden, and "ОК" stays enabled.
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    ASSERT_EQ(f.Port().Boxes().size(), 2u);
    EXPECT_EQ(f.Port().Boxes()[1].text, "Заказ изменился: составьте список заново");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.memList->toPlainText(), Q(list));
    EXPECT_EQ(form.lblSummary->text(), summary);
    EXPECT_FALSE(form.pbWrite->isVisibleTo(&form));
    EXPECT_TRUE(form.btnOk->isEnabled());
    // The order is reopened with a second argument of 0 and checked to hold no quantities.
    dm.OpenOrder(number, 0);
    EXPECT_TRUE(Quantities(dm).empty());
}
