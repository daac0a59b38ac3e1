// PackTables: deleted records leave CLIENTS, ARCHIV_H and ARCHIV, the index
// files are made anew, and each cursor stays at its position.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "engine/base/Exception.h"
#include "engine/table/DbfRecordFile.h"
#include "tests/store/StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

int PhysicalRecords(const fs::path& table, std::string_view key = {}) {
    TDbfRecordFile file;
    file.Open(table.string(), true, false, key);
    return file.RecordCount();
}

// Deletes the records of the table whose field has one of the values.
void DeleteWhere(TDbfDataSet& ds, const std::string& field, const std::set<int>& values) {
    ds.First();
    while (!ds.Eof()) {
        if (values.count(ds.FieldByName(field).AsInteger()))
            ds.Delete();
        else
            ds.Next();
    }
}

}  // namespace

TEST(Pack, RemovesDeletedRecordsAndKeepsEachCursorAtItsPosition) {
    TStoreFixture f;
    std::vector<int> ids;
    for (int id = 2; id <= 16; ++id) ids.push_back(id);
    AddClients(f.Folder(), ids);  // 16 clients with the installer's
    AddArchive(f.Folder(), 6, 4);
    TDM& dm = f.Create();
    // Each client deleted is confirmed once.
    for (int i = 0; i < 3; ++i) f.Port().Answer(MsgBox::IdOk);
    DeleteWhere(dm.hdsClients, "ID", {3, 5, 14});
    f.Port().Clear();
    DeleteWhere(dm.hdsArchivH, "ARCHIV_ID", {2, 4});
    // The 10th client in name order.
    dm.hdsClients.First();
    dm.hdsClients.MoveBy(9);
    const std::string tenth = dm.hdsClients.FieldByName("NAME").AsString();
    ASSERT_TRUE(dm.hdsArchivH.Locate("ARCHIV_ID", {TFieldValue(5)}));
    dm.hdsArchiv.First();
    dm.hdsArchiv.MoveBy(2);
    dm.hdsArchiv.Delete();  // line 3 of header 5; the cursor is now on line 4
    const int lineBefore = dm.hdsArchiv.FieldByName("POSITION").AsInteger();

    dm.PackTables();
    EXPECT_TRUE(f.Port().Boxes().empty());
    EXPECT_EQ(f.Port().WaitDepth(), 0);
    EXPECT_GT(f.Port().MaxWaitDepth(), 0);
    EXPECT_EQ(dm.hdsClients.FieldByName("NAME").AsString(), tenth);
    EXPECT_EQ(dm.hdsClients.CurrentRow(), 9);
    EXPECT_EQ(dm.hdsClients.RecordCount(), 13);
    EXPECT_FALSE(dm.hdsClients.Exclusive());
    EXPECT_EQ(dm.hdsClients.IndexName(), "NAME");
    EXPECT_EQ(dm.hdsArchivH.FieldByName("ARCHIV_ID").AsInteger(), 5);
    EXPECT_EQ(dm.hdsArchiv.FieldByName("POSITION").AsInteger(), lineBefore);
    EXPECT_EQ(dm.hdsArchiv.RecordCount(), 3);
    EXPECT_EQ(PhysicalRecords(f / "CLIENTS.DBF", kFixedTableKey), 13);
    EXPECT_EQ(PhysicalRecords(f / "ARCHIV_H.DBF"), 4);
    // A deleted header takes its four lines with it; one more line was deleted.
    EXPECT_EQ(PhysicalRecords(f / "ARCHIV.DBF"), 24 - 2 * 4 - 1);
    // The memos stay with their records.
    dm.hdsArchivH.SetIndexName("ARCHIV_ID");
    std::vector<std::string> notes;
    for (dm.hdsArchivH.First(); !dm.hdsArchivH.Eof(); dm.hdsArchivH.Next())
        notes.push_back(dm.hdsArchivH.FieldByName("NOTES").AsString());
    EXPECT_EQ(notes,
              (std::vector<std::string>{"заметка 1", "заметка 3", "заметка 5", "заметка 6"}));
    EXPECT_FALSE(fs::exists(f / "tmp" / "pack-CLIENTS"));
    // The packed files open as the next start opens them, without a repair.
    f.Destroy();
    f.Port().Clear();
    EXPECT_FALSE(f.Create().StartFailed());
    EXPECT_TRUE(f.Port().Boxes().empty());
}

TEST(Pack, ACursorPastTheEndStopsOnTheLastRecord) {
    TStoreFixture f;
    AddClients(f.Folder(), {2, 3});
    TDM& dm = f.Create();
    dm.hdsClients.Last();
    dm.PackTables();
    EXPECT_EQ(dm.hdsClients.CurrentRow(), 2);
    // An empty archive packs to an empty archive.
    EXPECT_EQ(dm.hdsArchivH.RecordCount(), 0);
    EXPECT_TRUE(dm.hdsArchiv.Active());
}

TEST(Pack, ATableHeldByAnotherProgramStopsThePackWithTheTablesBeforeItPacked) {
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "held for itself" : "held shared");
        TStoreFixture f;
        AddClients(f.Folder(), {2, 3});
        AddArchive(f.Folder(), 2, 1);
        TDM& dm = f.Create();
        f.Port().Answer(MsgBox::IdOk);  // the delete's question
        DeleteWhere(dm.hdsClients, "ID", {2});
        DeleteWhere(dm.hdsArchiv, "POSITION", {1});
        dm.hdsArchivH.Close();  // so that the other program may take it for itself
        int toChild[2], fromChild[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(fromChild), 0);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Another program: none of our open files.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != toChild[0] && fd != fromChild[1]) ::close(fd);
            TTableProbe held(f.Folder(), "ARCHIV_H.DBF", exclusive);
            char c = 1;
            (void)!::write(fromChild[1], &c, 1);
            (void)!::read(toChild[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
        if (!exclusive) dm.hdsArchivH.Open();
        try {
            dm.PackTables();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(),
                         "Упаковка и реиндексация должны производиться в монопольном режиме");
        }
        EXPECT_EQ(dm.hdsArchivH.Active(), !exclusive);
        EXPECT_FALSE(dm.hdsArchivH.Exclusive());
        EXPECT_EQ(f.Port().WaitDepth(), 0);
        (void)!::write(toChild[1], &c, 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(PhysicalRecords(f / "CLIENTS.DBF", kFixedTableKey), 2);  // packed before
        EXPECT_EQ(PhysicalRecords(f / "ARCHIV.DBF"), 2);                   // not reached
        dm.hdsArchivH.Open();
    }
}
