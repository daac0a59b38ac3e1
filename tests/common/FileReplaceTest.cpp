// Replacing a file by a whole copy, writing files to the disk, telling a
// folder that cannot be written, and the shell port's stand-in.
#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/ShellPort.h"
#include "tests/common/TestFolder.h"

namespace fs = std::filesystem;

TEST(FileReplace, TheTargetBecomesTheWholeCopyAndNoTemporaryStays) {
    TTestFolder folder;
    WriteBytes(folder / "new.dbf", std::string(5000, 'n'));
    WriteBytes(folder / "TABLE.DBF", "old");
    // The target is asked for as table.dbf but exists as TABLE.DBF.
    EXPECT_TRUE(ReplaceFileWithCopy(folder / "new.dbf", folder / "table.dbf",
                                    true));  // found ignoring case
    EXPECT_EQ(ReadBytes(folder / "TABLE.DBF"), std::string(5000, 'n'));
    EXPECT_FALSE(fs::exists(folder / "TABLE.DBF.$$$"));
    // No ".$$$" file and no second spelling of the target are left behind.
    EXPECT_FALSE(fs::exists(folder / "table.dbf"));
    // A new target is made; the source stays.
    EXPECT_TRUE(ReplaceFileWithCopy(folder / "new.dbf", folder / "other.dbf", false));
    EXPECT_TRUE(fs::exists(folder / "new.dbf"));
}

TEST(FileReplace, AFailureLeavesTheTargetAsItWas) {
    TTestFolder folder;
    WriteBytes(folder / "TABLE.DBF", "old");
    // A missing source returns false without the flag and raises EOSError with it. The target
    // keeps its old contents either way.
    EXPECT_FALSE(ReplaceFileWithCopy(folder / "missing.dbf", folder / "TABLE.DBF", false));
    EXPECT_THROW(ReplaceFileWithCopy(folder / "missing.dbf", folder / "TABLE.DBF", true), EOSError);
    EXPECT_EQ(ReadBytes(folder / "TABLE.DBF"), "old");
    EXPECT_FALSE(fs::exists(folder / "TABLE.DBF.$$$"));
    // A folder in the target's place cannot be replaced by a file.
    fs::create_directories(folder / "dir.dbf" / "x");
    WriteBytes(folder / "new.dbf", "n");
    EXPECT_FALSE(ReplaceFileWithCopy(folder / "new.dbf", folder / "dir.dbf", false));
    EXPECT_TRUE(fs::is_directory(folder / "dir.dbf"));
    EXPECT_FALSE(fs::exists(folder / "dir.dbf.$$$"));
}

TEST(FileReplace, SyncAndWritableFolders) {
    TTestFolder folder;
    WriteBytes(folder / "a", "x");
    EXPECT_TRUE(SyncFileToDisk(folder / "a"));
    // Syncing works on a folder as well as on a file. A missing path gives false.
    EXPECT_TRUE(SyncFileToDisk(folder.Path()));
    EXPECT_FALSE(SyncFileToDisk(folder / "missing"));
    std::error_code error;
    EXPECT_TRUE(FolderWritable(folder.Path(), error));
    // FolderWritable reports the reason through error, here that the folder does not exist.
    EXPECT_FALSE(FolderWritable(folder / "missing", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(ShellPort, NothingIsOpenedUntilAPortIsInstalled) {
    // With no port installed, opening a document does nothing and returns false.
    EXPECT_FALSE(CurrentShell().OpenDocument("/nonexistent/readme.txt"));
    struct TRecording : TShellPort {
        bool OpenDocument(const fs::path& file) override {
            last = file;
            return true;
        }
        fs::path last;
    } recording;
    // SetShell returns the port it replaces, so the test can put it back and see the default
    // behaviour return.
    TShellPort* before = SetShell(&recording);
    EXPECT_TRUE(CurrentShell().OpenDocument("x.txt"));
    EXPECT_EQ(recording.last, "x.txt");
    SetShell(before);
    EXPECT_FALSE(CurrentShell().OpenDocument("x.txt"));
}
