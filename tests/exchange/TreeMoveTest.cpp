/*
 * Tests MoveTreeInto, which takes a source folder, a list of relative paths each flagged as folder
 * (true) or file (false), and a target folder. MakeFolders builds a fresh scratch pair whose names
 * differ only in letter case between source and target. Snapshot turns a folder into a map from
 * relative path to contents, so a whole tree compares in one EXPECT_EQ. One test expects files
 * replaced and folders merged under the target's spelling; the other expects EOSError with the
 * target left unchanged.
 */
#include <gtest/gtest.h>

#include <map>

#include "ExchangeTestSupport.h"
#include "common/Exceptions.h"
#include "exchange/TreeMove.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> result;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        // Folders are keyed with a trailing "/" and empty contents, so a file turning into a
        // folder of the same name shows up as a different key.
        result[entry.is_directory() ? relative + "/" : relative] =
            entry.is_directory() ? "" : ReadFile(entry.path());
    }
    return result;
}

struct TFolders {
    fs::path source, target;
};

TFolders MakeFolders() {
    const fs::path scratch = ScratchFolder();
    TFolders f{scratch / "source", scratch / "target"};
    fs::create_directories(f.source / "Sub");
    fs::create_directories(f.target / "sub");
    WriteFile(f.source / "a.txt", "new a");
    WriteFile(f.source / "Sub" / "B.TXT", "new b");
    WriteFile(f.target / "a.txt", "old a");
    WriteFile(f.target / "sub" / "b.txt", "old b");
    WriteFile(f.target / "other.txt", "other");
    return f;
}

}  // namespace

TEST(TreeMove, ReplacesFilesAndMergesFoldersIgnoringCase) {
    const TFolders f = MakeFolders();
    // The move must still replace a file the owner can only read.
    fs::permissions(f.target / "a.txt", fs::perms::owner_read);
    // "Sub" is listed as a folder before its child "Sub/B.TXT"; the expected result keeps the
    // target's spellings "sub/" and "sub/b.txt".
    MoveTreeInto(f.source, {{"a.txt", false}, {"Sub", true}, {"Sub/B.TXT", false}}, f.target);
    EXPECT_EQ(
        Snapshot(f.target),
        (std::map<std::string, std::string>{
            {"a.txt", "new a"}, {"other.txt", "other"}, {"sub/", ""}, {"sub/b.txt", "new b"}}));
}

TEST(TreeMove, AFailureLeavesTheTargetAsItWas) {
    const TFolders f = MakeFolders();
    const auto before = Snapshot(f.target);
    // A file meeting a folder fails before anything moves.
    WriteFile(f.source / "SUB2", "file");
    fs::create_directories(f.target / "sub2");
    // The first failing call is compared with this state, which includes the new sub2 folder;
    // removing sub2 afterwards brings the target back to the state in before.
    const auto withFolder = Snapshot(f.target);
    EXPECT_THROW(MoveTreeInto(f.source, {{"a.txt", false}, {"SUB2", false}}, f.target), EOSError);
    EXPECT_EQ(Snapshot(f.target), withFolder);
    fs::remove(f.target / "sub2");
    // A folder meeting a file.
    EXPECT_THROW(MoveTreeInto(f.source, {{"A.TXT", true}}, f.target), EOSError);
    EXPECT_EQ(Snapshot(f.target), before);
    // A move failing halfway (the second file is not there) is undone: the
    // replaced file and the new folder come back as they were.
    fs::create_directories(f.source / "new");
    WriteFile(f.source / "new" / "c.txt", "c");
    // Sub/missing.txt is absent from the source, so the call fails only after a.txt, new and
    // new/c.txt were already moved, and all of that must be rolled back.
    EXPECT_THROW(MoveTreeInto(f.source,
                              {{"a.txt", false},
                               {"new", true},
                               {"new/c.txt", false},
                               {"Sub", true},
                               {"Sub/missing.txt", false}},
                              f.target),
                 EOSError);
    EXPECT_EQ(Snapshot(f.target), before);
}
