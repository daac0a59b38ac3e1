// Pictures of every window for people to look at: the main window at
// 640x480, 1024x768 and 1920x1080 with an order typed, and each dialog it
// opens as it first shows. Made only when MIRVAK_SCREENSHOT_DIR names a
// folder (the screenshot tests run under a virtual X server, once at scale 1
// and once with QT_SCALE_FACTOR=2).
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "store/DModule.h"
#include "tests/ui/ScreenshotSupport.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "ui/grid/GridFindDialog.h"
#include "ui/grid/SearchDBGrid.h"

namespace {

// Runs the trigger, saves the modal window it opens under the name and
// closes it.
void ShootModal(const QString& folder, const char* name, const std::function<void()>& trigger) {
    bool seen = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || seen) return;
        seen = true;
        watch.stop();
        SaveScreenshot(*dialog, folder, name);
        dialog->reject();
    });
    watch.start();
    trigger();
    EXPECT_TRUE(seen) << name;
}

}  // namespace

TEST(WindowsScreenshot, EveryWindowAtEverySize) {
    const QString folder = ScreenshotFolder();
    if (folder.isEmpty()) GTEST_SKIP() << "MIRVAK_SCREENSHOT_DIR is not set";
    TMainWindowFixture f(2000);
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    f.Port().Clear();
    // A few quantities typed, so that sums and totals show.
    for (const char* digits : {"12", "3", "1500"}) {
        QTest::keyClicks(form.Grid(), QString::fromLatin1(digits));
        QTest::keyClick(form.Grid(), Qt::Key_Down);
        QTest::keyClick(form.Grid(), Qt::Key_Down);
    }
    const struct {
        int width, height;
        const char* name;
    } sizes[] = {{640, 480, "main-640x480.png"}, {1024, 768, "main-1024x768.png"},
                 {1920, 1080, "main-1920x1080.png"}};
    for (const auto& size : sizes) {
        form.showNormal();
        form.resize(size.width, size.height);
        SaveScreenshot(form, folder, size.name);
    }
    form.resize(1024, 768);

    // The dialogs, each opened as a user opens it.
    ShootModal(folder, "open-order.png", [&] { f.Action("actOpenOrder")->trigger(); });
    ShootModal(folder, "comments.png", [&] { f.Action("actComments")->trigger(); });
    ShootModal(folder, "archive.png", [&] { f.Action("actArchive")->trigger(); });
    ShootModal(folder, "client.png", [&] { f.Action("actClientConfig")->trigger(); });
    f.Port().Answer(MsgBox::IdYes);
    ShootModal(folder, "config.png", [&] { f.Action("actGlobalConfig")->trigger(); });
    f.Port().Clear();  // the question before it was answered
    ShootModal(folder, "about.png", [&] { f.Action("actHelpAbout")->trigger(); });
    ShootModal(folder, "help.png", [&] { f.Action("actHelpContent")->trigger(); });
    if (QAction* quick = f.Action("actQuickOrder"))
        ShootModal(folder, "quick-order.png", [&] { quick->trigger(); });

    // The grids' find dialog (Ctrl+F in a grid of a dialog).
    TGridFindDialog& find = TGridFindDialog::Instance();
    find.show();
    SaveScreenshot(find, folder, "find.png");
    find.close();
    // Nothing went wrong on the way (a failed read shows in a box).
    for (const auto& box : f.Port().Boxes()) ADD_FAILURE() << box.text;
}
