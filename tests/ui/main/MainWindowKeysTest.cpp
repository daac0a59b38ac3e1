// The main window driven by keys and clicks: the filters by code (F6) and by
// name with "е" for "ё", the box rule before sending, the picture of a row,
// the help key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <utility>

#include "store/DModule.h"
#include "tests/ui/ModalHelper.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/viewers/HelpForm.h"
#include "ui/viewers/ImageForm.h"

namespace {

// The rows the grid shows.
int ShownRows(TMainForm& form) {
    return form.Grid()->model()->rowCount();
}

QString ShownCell(TMainForm& form, int row, const char* field) {
    TSearchDBGrid& grid = *form.Grid();
    return grid.model()->data(grid.model()->index(row, grid.FindColumn(field))).toString();
}

// The built-in filters only (the demo supplier's replace some).
void RemoveSupplierFilters(TDM& dm) {
    while (!dm.hdsFilters.IsEmpty()) {
        dm.hdsFilters.First();
        dm.hdsFilters.Delete();
    }
}

void SetRow(TDM& dm, int recNo, const char* field, const std::string& value) {
    dm.hdsOrder.First();
    dm.hdsOrder.MoveBy(recNo - 1);
    dm.hdsOrder.Edit();
    dm.hdsOrder.FieldByName(field).SetAsString(value);
    dm.hdsOrder.Post();
}

}  // namespace

TEST(MainWindowKeys, F6FiltersByTheCodeTyped) {
    TMainWindowFixture f(120);
    RemoveSupplierFilters(f.DM());
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    const int all = ShownRows(form);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    auto* mask = f.Child<QLineEdit>("edtFilterMask");
    ASSERT_EQ(QApplication::focusWidget(), mask);
    // The demo codes run 00000000001, 00000000002 ...: ten start with ...01.
    TypeText(mask, QStringLiteral("0000000001"));
    ASSERT_EQ(ShownRows(form), 10);
    for (int row = 0; row < 10; ++row)
        EXPECT_TRUE(ShownCell(form, row, "ID").startsWith(QStringLiteral("0000000001"))) << row;
    EXPECT_EQ(f.Child<QLabel>("lblRecordCount")->text(), QStringLiteral("10 позиций"));
    TypeText(mask, QStringLiteral("9"));
    EXPECT_EQ(ShownRows(form), 1);
    EXPECT_EQ(f.Child<QLabel>("lblRecordCount")->text(), QStringLiteral("1 позиция"));
    // F3: every row again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    EXPECT_EQ(ShownRows(form), all);
}

TEST(MainWindowKeys, TheNameFilterTakesYeForYo) {
    TMainWindowFixture f;
    RemoveSupplierFilters(f.DM());
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    SetRow(f.DM(), 2, "NAME", "Ёжик массажный");
    SetRow(f.DM(), 5, "NAME", "Щётка-ежик для обуви");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    auto* mask = f.Child<QLineEdit>("edtFilterMask");
    ASSERT_EQ(QApplication::focusWidget(), mask);
    for (const char* text : {"ежик", "ЁЖИК", "щетка-ёжик"}) {
        mask->selectAll();
        TypeText(mask, QString::fromUtf8(text));
        EXPECT_EQ(ShownRows(form), QString::fromUtf8(text).startsWith(QStringLiteral("щ")) ? 1 : 2) << text;
    }
}

TEST(MainWindowKeys, AnOrderBreakingTheBoxRuleStaysOpenOnTheRow) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    TDM& dm = f.DM();
    const std::string order = dm.CurrentOrder();
    // The fourth row is sold in boxes of 24 and was given 5 earlier (a
    // quick order, say): the cursor stands elsewhere.
    SetRow(dm, 4, "BOX", "24");
    SetRow(dm, 4, "BOX_MULT", "T");
    const auto check = std::exchange(dm.hdsOrder.BeforeScroll, nullptr);
    SetRow(dm, 4, "ORDER", "5");
    dm.hdsOrder.First();
    dm.hdsOrder.BeforeScroll = check;
    f.Port().Clear();
    QTest::mouseClick(f.Child<QToolButton>("btnSend"), Qt::LeftButton);
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    EXPECT_EQ(f.Port().Boxes()[0].text, "Заказ должен быть кратен 24");
    EXPECT_TRUE(f.Exchanges().empty());
    EXPECT_EQ(dm.CurrentOrder(), order);
    // The offending row is the current one on screen.
    EXPECT_EQ(form.Grid()->currentIndex().row(), 3);
    EXPECT_EQ(ShownCell(form, 3, "ORDER"), QStringLiteral("5"));

    // Typed right, the order goes.
    QWidget* grid = QApplication::focusWidget();
    ASSERT_EQ(grid, form.Grid());
    QTest::keyClicks(grid, QStringLiteral("48"));
    f.Port().Clear();
    QTest::mouseClick(f.Child<QToolButton>("btnSend"), Qt::LeftButton);
    EXPECT_TRUE(f.Port().Boxes().empty());
    EXPECT_EQ(f.Exchanges().size(), 1u);
}

TEST(MainWindowKeys, EnterShowsTheRowsPictureAndNothingWithoutOne) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TDM& dm = f.DM();
    dm.hdsParams.Edit();
    dm.hdsParams.FieldByName("GET_INFO").SetAsBoolean(true);
    dm.hdsParams.Post();
    TMainForm& form = f.Open();
    std::filesystem::create_directories(f.Folder() / "images");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((f.Folder() / "images" / "tea.png").string())));
    SetRow(dm, 1, "IMAGE", "tea.png");
    SetRow(dm, 2, "IMAGE", "missing.png");
    dm.hdsOrder.First();
    ASSERT_EQ(QApplication::focusWidget(), form.Grid());
    const std::string name = dm.hdsOrder.FieldByName("NAME").AsString();

    QString caption;
    TWhenModal<TImageForm> look([&](TImageForm& viewer) {
        caption = viewer.windowTitle();
        // Wide enough for its caption to be read.
        EXPECT_GE(viewer.width(), viewer.fontMetrics().horizontalAdvance(caption));
        QTest::keyClick(&viewer, Qt::Key_Return);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(look.Seen(), 1);
    EXPECT_EQ(caption, QString::fromStdString(name).trimmed());

    // The next row's picture was never received: nothing opens, nothing is said.
    form.activateWindow();  // as the window manager does when the viewer goes
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form.Grid(); }, 1000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    look.Rearm();
    f.Port().Clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(look.Seen(), 1);
    EXPECT_TRUE(f.Port().Boxes().empty());
}

TEST(MainWindowKeys, F1InTheGridOpensItsHelpTopic) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    f.Open();
    QString page;
    TWhenModal<THelpForm> help([&](THelpForm& form) {
        page = form.Browser()->source().fileName();
        form.reject();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(help.Seen(), 1);
    EXPECT_EQ(page, HelpTopicPage(5));
}
