// The window's placement kept in the program's INI file between runs.
#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "tests/ui/main/MainWindowFixture.h"

TEST(MainWindowPlacement, SizeIsSavedAtTheEndAndRestoredAtTheFirstActivation) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdCancel);
    TMainForm& form = f.Open();
    form.setGeometry(40, 50, 900, 610);
    QCoreApplication::processEvents();
    // normalGeometry() is the size kept for a window that is not maximized; geometry() stands in
    // when it is not valid.
    const QRect saved = form.normalGeometry().isValid() ? form.normalGeometry() : form.geometry();
    const std::filesystem::path ini = form.PlacementFile();
    EXPECT_EQ(ini.filename().string(), "mirvak.ini");
    // Closing writes Width and Height under the section "TMainForm" of mirvak.ini, read back
    // below.
    f.CloseWindow();

    TIniFile file(ini);
    EXPECT_EQ(file.ReadInteger("TMainForm", "Width", 0), saved.width());
    EXPECT_EQ(file.ReadInteger("TMainForm", "Height", 0), saved.height());

    f.Port().Answer(MsgBox::IdCancel);
    // The second Open on the same fixture reads the file at its first activation and gets the same
    // size.
    TMainForm& again = f.Open();
    EXPECT_EQ(again.size(), saved.size());
}

TEST(MainWindowPlacement, NothingIsWrittenWhenTheStartFailed) {
    TMainWindowFixture f;
    // Without PARAMS.DBF and the "old" folder the data module's start fails, as the assertion
    // below confirms.
    std::filesystem::remove(f.Folder() / "PARAMS.DBF");
    std::filesystem::remove_all(f.Folder() / "old");
    TDM& dm = f.DM();
    ASSERT_TRUE(dm.StartFailed());
    {
        TMainForm form(dm, {});
        form.show();
        QTest::qWait(50);
        EXPECT_FALSE(form.Activated());
    }
    EXPECT_FALSE(std::filesystem::exists(f.Folder() / "mirvak.ini"));
}
