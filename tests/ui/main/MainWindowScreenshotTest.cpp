// Pictures of the main window for people to look at: the demo price list,
// a typed filter, a highlighted coloured row. They are made only when
// MIRVAK_SCREENSHOT_DIR names a folder (the screenshot test runs the windows'
// tests under a virtual X server with it set).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>

#include "store/DModule.h"
#include "tests/ui/ScreenshotSupport.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "ui/grid/SearchDBGrid.h"

TEST(MainWindowScreenshot, DemoFilterAndHighlightedRow) {
    const QString folder = ScreenshotFolder();
    if (folder.isEmpty()) GTEST_SKIP() << "MIRVAK_SCREENSHOT_DIR is not set";
    TMainWindowFixture f(2000);
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    f.Port().Clear();
    form.resize(1100, 640);
    form.activateWindow();
    TDM& dm = f.DM();
    ASSERT_TRUE(dm.hdsOrder.Active());
    // A few quantities, so that sums and totals show.
    for (int i = 0; i < 3; ++i) {
        dm.hdsOrder.MoveBy(2);
        dm.hdsOrder.Edit();
        dm.hdsOrder.FieldByName("ORDER").SetAsInteger(dm.hdsOrder.FieldByName("BOX").AsInteger() * (i + 1));
        dm.hdsOrder.Post();
    }
    dm.hdsOrder.First();
    form.Grid()->setFocus();
    EXPECT_FALSE(dm.hdsOrder.ControlsDisabled());
    EXPECT_EQ(dm.hdsOrder.State(), dsBrowse);
    EXPECT_GT(form.Grid()->model()->rowCount(), 100);
    EXPECT_FALSE(form.Grid()->model()->data(form.Grid()->model()->index(5, 2)).toString().isEmpty());
    EXPECT_EQ(dm.hdsOrder.GotoRow(5), true);
    EXPECT_EQ(dm.hdsOrder.CurrentRow(), 5);
    dm.hdsOrder.First();
    SaveScreenshot(form, folder, "main-window.png");

    auto* mask = f.Child<QLineEdit>("edtFilterMask");
    mask->setFocus();
    // The demo supplier's filter 2 looks for the country.
    TypeText(mask, QStringLiteral("ита"));
    SaveScreenshot(form, folder, "main-window-filter.png");

    // Back to all rows, standing on a row coloured by its type.
    f.Action("actFilterAll")->trigger();
    dm.hdsOrder.First();
    for (int guard = 0; guard < 200 && !dm.hdsOrder.Eof(); ++guard) {
        if (!dm.hdsOrder.FieldByName("NEW").AsBoolean() && dm.hdsOrder.FieldByName("TYPE").AsInteger() == 3)
            break;
        dm.hdsOrder.Next();
    }
    form.Grid()->setFocus();
    SaveScreenshot(form, folder, "main-window-highlight.png");
    // Nothing went wrong on the way (a failed read shows in a box).
    for (const auto& box : f.Port().Boxes()) ADD_FAILURE() << box.text;
}
