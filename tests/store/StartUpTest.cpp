// The start-up services: data folder, version string, all-users folder,
// AutoRun files, and a start in a folder that cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "common/ShellPort.h"
#include "engine/text/CodePages.h"
#include "store/StartUp.h"
#include "tests/store/MountNamespace.h"
#include "tests/store/StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Installs itself as the shell port through SetShell for its lifetime and puts back the previous
// port on destruction. Every file asked for is recorded, even when fails makes OpenDocument report
// that the program did not start.
class TFakeShell : public TShellPort {
public:
    TFakeShell() : previous_(SetShell(this)) {}
    ~TFakeShell() override { SetShell(previous_); }
    bool OpenDocument(const fs::path& file) override {
        opened.push_back(file);
        return !fails;
    }
    std::vector<fs::path> opened;
    bool fails = false;

private:
    TShellPort* previous_;
};

// Sets an environment variable for the scope (unset when value is null).
class TEnvironment {
public:
    // Remembers any existing value so the destructor can restore it, or unset the variable when
    // there was none. name_ keeps the caller's pointer, so the name must outlive the object.
    TEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~TEnvironment() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace

TEST(StartUp, VersionStringJoinsMajorMinorAndRelease) {
    EXPECT_EQ(VersionString("3.12.0.7"), "3120");
    EXPECT_EQ(VersionString("3.5.7.0"), "357");
    EXPECT_EQ(VersionString("10.0.1"), "1001");
    EXPECT_EQ(VersionString("2"), "200");
    EXPECT_FALSE(ProgramVersionString().empty());
}

TEST(StartUp, DataFolderComesFromTheOptionTheEnvironmentOrTheProgramsFolder) {
    TStoreFolder scratch;
    const fs::path program = scratch / "bin" / "mirvak";
    fs::create_directories(program.parent_path());
    const fs::path option = scratch / "option";
    // XDG_DATA_HOME is pinned for the whole test, so the last fallback points into scratch rather
    // than the user's real data folder.
    TEnvironment xdg("XDG_DATA_HOME", (scratch / "xdg").c_str());
    {
        TEnvironment env("MIRVAK_DATA_DIR", (scratch / "env").c_str());
        // The option's trailing slash does not change the result: the expected path is the option
        // without it, even while MIRVAK_DATA_DIR is set.
        EXPECT_EQ(ResolveDataFolder(program, option.string() + "/"), option);
        EXPECT_EQ(ResolveDataFolder(program, ""), scratch / "env");
    }
    // The inner scope has already put MIRVAK_DATA_DIR back; it is now unset explicitly so the XDG
    // and program-folder cases are reached.
    TEnvironment env("MIRVAK_DATA_DIR", nullptr);
    EXPECT_EQ(ResolveDataFolder(program, ""), scratch / "xdg" / "mirvak");
    // A params.dbf beside the program makes its folder the data folder, ahead of the XDG fallback
    // used just before.
    WriteFileBytes(scratch / "bin" / "params.dbf", "");  // a portable installation
    EXPECT_EQ(ResolveDataFolder(program, ""), scratch / "bin");
}

TEST(StartUp, AFolderWithoutTablesGetsAFreshInstallation) {
    TStoreFolder scratch;
    const fs::path folder = scratch / "xdg" / "mirvak";
    EXPECT_TRUE(InstallWhenMissing(folder));
    EXPECT_TRUE(fs::exists(folder / "PARAMS.DBF"));
    EXPECT_TRUE(fs::is_directory(folder / "orders"));
    AddClients(folder, {9});
    // The second call reports no installation, and CLIENTS keeps both records: the installed one
    // and client 9.
    EXPECT_FALSE(InstallWhenMissing(folder));  // an installation stays as it is
    EXPECT_EQ(TTableProbe(folder, "CLIENTS.DBF")->RecordCount(), 2);
}

TEST(StartUp, AllUsersFolderIsMadeUnderTheVariable) {
    TStoreFolder scratch;
    TEnvironment env("ALLUSERSPROFILE", (scratch / "all users").c_str());
    const fs::path folder = AllUsersFolder();
    EXPECT_EQ(folder, scratch / "all users" / "Сартекон");
    EXPECT_TRUE(fs::is_directory(folder));
}

// RunAutoRunFiles is expected to read the folder's own AutoRun.inf and the one in "in", open each
// Open target through the shell, and delete both files.
TEST(StartUp, AutoRunFilesAreOpenedAndDeleted) {
    TStoreFixture f;
    TFakeShell shell;
    const std::string cwdName = "mirvak-autorun-missing.txt";
    WriteFileBytes(f / "readme.txt", "x");
    WriteFileBytes(f / "AutoRun.inf", "[AutoRun]\r\nOpen=" + (f / "readme.txt").string() + "\r\n");
    // A bare name that does not exist here is taken from the file's folder,
    // also when written with a Windows folder before it.
    WriteFileBytes(f / "in" / "AutoRun.inf",
                   Utf8ToCp1251("[AutoRun]\r\nOpen=C:\\Программы\\" + cwdName + "\r\n"));
    // The first file's Open target is opened as given. The second file's target drops its Windows
    // folder and is resolved against that file's folder, because the bare name does not exist
    // here.
    RunAutoRunFiles(f.Folder());
    ASSERT_EQ(shell.opened.size(), 2u);
    EXPECT_EQ(shell.opened[0], f / "readme.txt");
    EXPECT_EQ(shell.opened[1], f / "in" / cwdName);
    EXPECT_FALSE(fs::exists(f / "AutoRun.inf"));
    EXPECT_FALSE(fs::exists(f / "in" / "AutoRun.inf"));

    // Without an Open value, or when the program does not start: deleted, silent.
    shell.fails = true;
    // The lower-case name is found as well.
    WriteFileBytes(f / "autorun.inf", "[AutoRun]\r\n");
    WriteFileBytes(f / "in" / "AutoRun.inf", "[AutoRun]\r\nOpen=nothing.exe\r\n");
    RunAutoRunFiles(f.Folder());
    // Only the Open=nothing.exe file reaches the shell, giving 3 calls in all. Both files are
    // still removed, and the failed start shows no message box.
    EXPECT_EQ(shell.opened.size(), 3u);
    EXPECT_FALSE(fs::exists(f / "autorun.inf"));
    EXPECT_FALSE(fs::exists(f / "in" / "AutoRun.inf"));
    EXPECT_TRUE(f.Port().Boxes().empty());
    RunAutoRunFiles(f.Folder());  // nothing there: nothing happens
    EXPECT_EQ(shell.opened.size(), 3u);
}

// Pending files are prepared and CLIENTS.CDX is removed before the snapshot. The comparison after
// the run shows that none of this made the start write anything.
TEST(StartUp, AReadOnlyDataFolderEndsTheStartWithAClearMessageAndWritesNothing) {
    TStoreFixture f;
    WriteFileBytes(f / "update.ini", "[Options]\r\nData=1\r\n");
    WriteFileBytes(f / "params.inf", "CONN_COUNT=9\r\n");
    fs::remove(f / "CLIENTS.CDX");
    const auto before = FolderBytes(f.Folder());
    // The first lambda binds the data folder onto itself read-only. The second runs under that
    // mount and returns 0 only when the start fails with exactly one box holding the expected
    // text. It returns 1, 2 or 3 to tell which check failed.
    EXPECT_CHILD_PASSES([&] { return mount_namespace::Bind(f.Folder(), f.Folder(), true); },
                        [&] {
                            TDM& dm = f.Create();
                            if (!dm.StartFailed()) return 1;
                            if (f.Port().Boxes().size() != 1) return 2;
                            const std::string text = f.Port().Boxes()[0].text;
                            if (text != "Папка данных недоступна для записи: Файловая "
                                        "система доступна только для чтения: " +
                                            f.Folder().string()) {
                                std::cerr << text << '\n';
                                return 3;
                            }
                            f.Destroy();
                            return 0;
                        });
    EXPECT_EQ(FolderBytes(f.Folder()), before);
}

TEST(StartUp, TheRememberedClientIsCurrentAndRememberedAgain) {
    TStoreFixture f(DemoInstallation(20));
    {
        TTableProbe params(f.Folder(), "PARAMS.DBF");
        params->Edit();
        params->FieldByName("CLIENT_ID").SetAsInteger(3);
        params->Post();
    }
    TDM& dm = f.Create();
    EXPECT_EQ(dm.hdsClients.FieldByName("ID").AsInteger(), 3);
    ASSERT_TRUE(dm.hdsClients.Locate("ID", {TFieldValue(2)}));
    f.Destroy();
    // Destroy stores the client located last, 2, back into PARAMS.
    EXPECT_EQ(TTableProbe(f.Folder(), "PARAMS.DBF").Column("CLIENT_ID"),
              (std::vector<std::string>{"2"}));
    // An unknown client: the first in name order.
    {
        TTableProbe params(f.Folder(), "PARAMS.DBF");
        params->Edit();
        params->FieldByName("CLIENT_ID").SetAsInteger(77);
        params->Post();
    }
    // CLIENT_ID 77 matches no client, so the start picks the first client by name in the demo
    // data.
    EXPECT_EQ(f.Create().hdsClients.FieldByName("NAME").AsString(), "ИП Васильев А. П.");
}

// A start that fails its checks touches nothing, the orders folder least of
// all: what a crash left there waits for a start that can finish it.
TEST(StartUp, AFailedStartLeavesTheOrdersFolderAsItIs) {
    TStoreFixture f;
    const fs::path orders = f / "orders";
    WriteFileBytes(orders / "0001-0007.cdx", "index without its table");
    WriteFileBytes(orders / "0001-0008.ini.~123", "settings cut short");
    fs::create_directory(orders / "0001-0009.new");
    WriteFileBytes(orders / "0001-0009.new" / "0001-0009.dbf", "staged");
    // With PARAMS.DBF gone from both the folder and old/, the start cannot pass its checks.
    fs::remove(f / "PARAMS.DBF");
    fs::remove(f / "old" / "PARAMS.DBF");
    // Each entry is keyed by its path plus its bytes, or "/" for a folder. An added, removed or
    // rewritten entry therefore changes the set.
    std::set<std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator(orders))
        before.insert(entry.path().string() + "=" +
                      (entry.is_regular_file() ? ReadFileBytes(entry.path()) : "/"));
    TDM& dm = f.Create();
    EXPECT_TRUE(dm.StartFailed());
    f.Destroy();
    std::set<std::string> after;
    for (const auto& entry : fs::recursive_directory_iterator(orders))
        after.insert(entry.path().string() + "=" +
                     (entry.is_regular_file() ? ReadFileBytes(entry.path()) : "/"));
    EXPECT_EQ(after, before);
}
