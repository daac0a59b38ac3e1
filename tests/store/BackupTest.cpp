// BackupTables: the local tables copied into "old", which then holds nothing
// else.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/store/StoreTestSupport.h"

namespace fs = std::filesystem;

// Leftovers in "old", including a half-made copy, must be gone after the backup. Client 4 is added
// to the files before the DM opens them.
TEST(Backup, OldHoldsExactlyTheCopiesOfTheLocalTables) {
    TStoreFixture f;
    WriteFileBytes(f / "old" / "stale.txt", "x");
    WriteFileBytes(f / "old" / "CLIENTS.DBF.$$$", "left by a backup cut short");
    AddClients(f.Folder(), {4});
    TDM& dm = f.Create();
    dm.hdsArchiv.Append();
    dm.hdsArchiv.FieldByName("ARCHIV_ID").SetAsInteger(1);
    dm.hdsArchiv.Post();  // not written through: the backup flushes it
    dm.BackupTables();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(f / "old"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The backup copies only the files of the listed tables.
    EXPECT_EQ(names, (std::vector<std::string>{"ARCHIV.CDX", "ARCHIV.DBF", "ARCHIV_H.CDX",
                                               "ARCHIV_H.DBF", "ARCHIV_H.FPT", "CLIENTS.CDX",
                                               "CLIENTS.DBF", "PARAMS.DBF"}));
    for (const std::string& name : names)
        EXPECT_EQ(ReadFileBytes(f / "old" / name), ReadFileBytes(f / name)) << name;
    // The copies open as tables.
    EXPECT_EQ(TTableProbe(f / "old", "CLIENTS.DBF").Column("ID", "ID"),
              (std::vector<std::string>{"1", "4"}));
    // The line posted without a write-through reaches the copy, so the backup flushes open tables
    // first.
    EXPECT_EQ(TTableProbe(f / "old", "ARCHIV.DBF")->RecordCount(), 1);
}

// The second backup has no ARCHIV_H.FPT to copy. The copy from the first backup must go, not stay
// as a stale file beside a fresh DBF.
TEST(Backup, AFileThatCannotBeCopiedLeavesNoOlderCopyBehind) {
    TStoreFixture f;
    TDM& dm = f.Create();
    dm.BackupTables();
    ASSERT_TRUE(fs::exists(f / "old" / "ARCHIV_H.FPT"));
    dm.hdsArchivH.Close();
    fs::remove(f / "ARCHIV_H.FPT");
    dm.BackupTables();
    EXPECT_FALSE(fs::exists(f / "old" / "ARCHIV_H.FPT"));
    EXPECT_TRUE(fs::exists(f / "old" / "ARCHIV_H.DBF"));
    // The missing source is not reported to the user.
    EXPECT_TRUE(f.Port().Boxes().empty());
}
