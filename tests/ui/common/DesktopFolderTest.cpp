// A folder the desktop cannot show is named to the user: the desktop's
// answer about folder handlers comes from a stand-in xdg-mime on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QPushButton>

#include "common/ScriptedPort.h"
#include "tests/store/StoreTestSupport.h"
#include "ui/common/DesktopFolder.h"
#include "ui/exchange/ExchResultForm.h"

namespace fs = std::filesystem;

namespace {

// PATH holds only a folder of stand-ins while the object lives.
class TDesktopOnPath {
public:
    TDesktopOnPath() {
        fs::create_directories(folder_ / "bin");
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "/usr/bin:/bin";
        ::setenv("PATH", (folder_ / "bin").c_str(), 1);
    }
    ~TDesktopOnPath() { ::setenv("PATH", oldPath_.c_str(), 1); }
    TDesktopOnPath(const TDesktopOnPath&) = delete;
    TDesktopOnPath& operator=(const TDesktopOnPath&) = delete;

    // An xdg-mime that answers every query with answer.
    void XdgMimeAnswers(const std::string& answer) {
        const fs::path script = folder_ / "bin" / "xdg-mime";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' '" << answer << "'\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    const fs::path& Folder() const { return folder_.Path(); }

private:
    TStoreFolder folder_;
    std::string oldPath_;
};

}  // namespace

TEST(DesktopFolder, AFolderHandlerIsKnownOnlyWhenTheDesktopNamesOne) {
    struct TCase {
        const char* what;
        bool xdgMime;
        const char* answer;
        bool handles;
    } const cases[] = {
        {"a file manager named", true, "org.kde.dolphin.desktop\n", true},
        {"nothing named", true, "", false},
        {"only a blank line", true, "\n", false},
        {"no xdg-mime to ask", false, "", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDesktopOnPath desktop;
        if (c.xdgMime) desktop.XdgMimeAnswers(c.answer);
        EXPECT_EQ(DesktopHandlesFolders(), c.handles);
    }
}

TEST(DesktopFolder, TheInFolderTheDesktopCannotShowIsNamedInAMessage) {
    TDesktopOnPath desktop;
    desktop.XdgMimeAnswers("");
    const fs::path in = desktop.Folder() / "in";
    fs::create_directories(in);
    EXPECT_FALSE(OpenFolderOnDesktop(in));

    TScriptedPort port;
    TUserInterfaceScope scope(port);
    TExchResultForm result({"Получен файл readme.txt"}, true, in);
    result.show();
    result.btnOpenIn->click();
    ASSERT_EQ(port.Boxes().size(), 1u);
    EXPECT_EQ(port.Boxes()[0].text, FolderNotOpenedText(in));
    EXPECT_NE(port.Boxes()[0].text.find(in.string()), std::string::npos);
    // The window stays for the user to read and close.
    EXPECT_TRUE(result.isVisible());
}
