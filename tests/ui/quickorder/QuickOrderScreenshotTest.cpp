// Pictures of the quick-order window with a mixed list and its preview,
// after "ОК" with the refused lines left, and with a list read from a file,
// for people to look at; made only when MIRVAK_SCREENSHOT_DIR names a folder
// (the screenshot test runs the windows' tests under a virtual X server with
// it set).
#include <gtest/gtest.h>

#include <fstream>

#include <QDir>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include "store/DModule.h"
#include "tests/ui/ScreenshotSupport.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "tests/ui/quickorder/QuickOrderTestSupport.h"

using namespace quick_test;

TEST(MainWindowScreenshot, QuickOrderMixedList) {
    const QString folder = ScreenshotFolder();
    if (folder.isEmpty()) GTEST_SKIP() << "MIRVAK_SCREENSHOT_DIR is not set";
    TMainWindowFixture f(2000);
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& window = f.Open();
    TDM& dm = f.DM();
    const TRow a = FindRow(dm, false), b = FindRow(dm, false, 1), box = FindRow(dm, true);
    TQuickOrderForm form(dm, &window);
    form.show();
    form.activateWindow();
    form.memList->setPlainText(QString::fromStdString(
        "Код;Количество\n" + a.id + ";3\nXYZ404;1\n" + b.id + ";abc\n" + box.id + "\t" +
        std::to_string(box.box + 1) + "\n" + a.id + " 4\n" + b.id + ",2\n"));
    ASSERT_TRUE(WaitForLines(form, 6));
    SaveScreenshot(form, folder, "quick-order.png");
    // After "ОК": the refused lines left, and what was written.
    form.btnOk->click();
    SaveScreenshot(form, folder, "quick-order-refused.png");
    // A list read from a file: its line numbers are the file's.
    const std::filesystem::path file = f.Folder() / "out" / "list.csv";
    {
        std::ofstream out(file);
        out << "Код;Наименование;Количество\n" << a.id << ";" << a.name << ";1\n\n" << b.id
            << ";" << b.name << ";5\n";
    }
    form.LoadFile(file);
    SaveScreenshot(form, folder, "quick-order-file.png");
}
