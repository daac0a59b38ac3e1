// "update.ini": the records of the tables a program update left in "old"
// carried into the new tables, and the instruction file consumed.
#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "store/InstallTable.h"
#include "tests/store/MountNamespace.h"
#include "tests/store/StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

void WriteUpdateIni(const TStoreFixture& f, bool data) {
    WriteFileBytes(f / "update.ini",
                   std::string("[Options]\r\nData=") + (data ? "1" : "0") + "\r\n");
}

}  // namespace

TEST(Upgrade, DataFalseOnlyDeletesTheFile) {
    TStoreFixture f;
    AddClients(f.Folder(), {5});
    f.Create().BackupTables();
    f.Destroy();
    AddClients(f.Folder(), {6});
    WriteUpdateIni(f, false);
    TDM& dm = f.Create();
    EXPECT_FALSE(dm.StartFailed());
    EXPECT_FALSE(fs::exists(f / "update.ini"));
    EXPECT_EQ(dm.hdsClients.RecordCount(), 3);
    EXPECT_TRUE(f.Port().StatusWindows().empty());
}

TEST(Upgrade, OnlyTheTablesFoundInOldAreReplaced) {
    TStoreFixture f;
    // "old" holds an ARCHIV of three lines and nothing else.
    AddArchive(f.Folder(), 1, 3);
    fs::copy_file(f / "ARCHIV.DBF", f / "old" / "ARCHIV.DBF");
    // The new tables: other lines, and clients and headers that must stay.
    {
        TTableProbe l(f.Folder(), "ARCHIV.DBF", true);
        l->ZapTable();
        l->Append();
        l->FieldByName("ARCHIV_ID").SetAsInteger(42);
        l->Post();
    }
    AddClients(f.Folder(), {8});
    WriteUpdateIni(f, true);

    TDM& dm = f.Create();
    ASSERT_FALSE(dm.StartFailed()) << f.Port().Texts().back();
    EXPECT_FALSE(fs::exists(f / "update.ini"));
    EXPECT_EQ(f.Port().StatusWindows(), (std::vector<std::string>{"Обновление таблиц"}));
    EXPECT_EQ(
        f.Port().Statuses(),
        (std::vector<std::string>{"Открытие таблиц", "Обновление ARCHIV", "Обновление ARCHIV (1/3)",
                                  "Обновление ARCHIV (2/3)", "Обновление ARCHIV (3/3)"}));
    EXPECT_EQ(f.Port().OpenStatusWindows(), 0);
    EXPECT_EQ(f.Port().WaitDepth(), 0);
    EXPECT_EQ(dm.hdsClients.RecordCount(), 2);
    EXPECT_EQ(dm.hdsArchivH.RecordCount(), 1);
    TTableProbe lines(f.Folder(), "ARCHIV.DBF");
    EXPECT_EQ(lines.Column("NAME"), (std::vector<std::string>{"Товар 1", "Товар 2", "Товар 3"}));
    EXPECT_FALSE(dm.hdsClients.Exclusive());
}

TEST(Upgrade, RecordsCarryOverByFieldNameIntoANewStructure) {
    TStoreFixture f;
    AddClients(f.Folder(), {5, 6});
    f.Create().BackupTables();
    f.Destroy();
    // The update brings a CLIENTS with a field more, a field less and a
    // field of another width, and one client of its own.
    std::vector<std::string> fields{"ID;N;10;0", "NAME;C;20;0", "FORCOUNT;N;6;0", "NEWFIELD;C;5;0"};
    fs::remove(f / "CLIENTS.CDX");  // the update brings no index
    CreateInstallTable(f / "CLIENTS.DBF", fields, std::string(kFixedTableKey));
    WriteUpdateIni(f, true);
    TDM& dm = f.Create();
    ASSERT_FALSE(dm.StartFailed()) << f.Port().Texts().back();
    std::map<int, std::string> names;
    for (dm.hdsClients.First(); !dm.hdsClients.Eof(); dm.hdsClients.Next())
        names[dm.hdsClients.FieldByName("ID").AsInteger()] =
            dm.hdsClients.FieldByName("NAME").AsString();
    EXPECT_EQ(names, (std::map<int, std::string>{
                         {1, "Основной клиент"}, {5, "Клиент 5"}, {6, "Клиент 6"}}));
    EXPECT_NE(std::find(f.Port().Statuses().begin(), f.Port().Statuses().end(),
                        "Обновление CLIENTS (3/3)"),
              f.Port().Statuses().end());
}

TEST(Upgrade, AnUpdateIniThatCannotBeDeletedFailsTheStart) {
    for (const bool data : {false, true}) {
        SCOPED_TRACE(data ? "Data=1" : "Data=0");
        TStoreFixture f;
        AddClients(f.Folder(), {5});
        f.Create().BackupTables();
        f.Destroy();
        WriteUpdateIni(f, data);
        WriteFileBytes(f / "tmp" / "mounted.ini", ReadFileBytes(f / "update.ini"));
        // A file mounted over update.ini: it reads, but can neither be
        // deleted nor replaced (the mount point is busy).
        EXPECT_CHILD_PASSES(
            [&] {
                return mount_namespace::Bind(f / "tmp" / "mounted.ini", f / "update.ini", false);
            },
            [&] {
                TDM& dm = f.Create();
                if (!dm.StartFailed()) return 1;
                if (f.Port().Boxes().size() != 1) return 2;
                const std::string text = f.Port().Boxes()[0].text;
                if (text != "Устройство или ресурс занято: " + (f / "update.ini").string()) {
                    std::cerr << "error shown: " << text << '\n';
                    return 3;
                }
                // The tables are whole: the upgrade ran before or was not asked for.
                TTableProbe clients(f.Folder(), "CLIENTS.DBF");
                if (clients.Column("ID", "ID") != std::vector<std::string>{"1", "5"}) return 4;
                return 0;
            });
    }
}

TEST(Upgrade, ATableHeldByAnotherProgramStopsTheUpgrade) {
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "held for itself" : "held shared");
        TStoreFixture f;
        AddClients(f.Folder(), {5});
        f.Create().BackupTables();
        f.Destroy();
        WriteUpdateIni(f, true);
        int toChild[2], fromChild[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(fromChild), 0);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Another program holding ARCHIV_H open until told to stop.
            TTableProbe held(f.Folder(), "ARCHIV_H.DBF", exclusive);
            char c = 1;
            (void)!::write(fromChild[1], &c, 1);
            (void)!::read(toChild[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
        TDM& dm = f.Create();
        EXPECT_TRUE(dm.StartFailed());
        ASSERT_EQ(f.Port().Boxes().size(), 1u);
        EXPECT_EQ(f.Port().Boxes()[0].text,
                  "Обновление данных должно производиться в монопольном режиме");
        EXPECT_EQ(f.Port().OpenStatusWindows(), 0);
        EXPECT_EQ(f.Port().WaitDepth(), 0);
        (void)!::write(toChild[1], &c, 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(toChild[0]), ::close(toChild[1]), ::close(fromChild[0]), ::close(fromChild[1]);
        // The instruction stays for the next start, the tables are whole.
        EXPECT_TRUE(fs::exists(f / "update.ini"));
        f.Destroy();
        TDM& next = f.Create();
        EXPECT_FALSE(next.StartFailed());
        EXPECT_EQ(next.hdsClients.RecordCount(), 2);
        EXPECT_FALSE(fs::exists(f / "update.ini"));
    }
}

TEST(Upgrade, AnUpgradeCutShortRunsAgainWholeAtTheNextStart) {
    TStoreFixture f;
    AddClients(f.Folder(), {5, 6});
    AddArchive(f.Folder(), 2, 2);
    f.Create().BackupTables();
    f.Destroy();
    // The old ARCHIV cannot be read: the upgrade stops after CLIENTS and ARCHIV_H.
    const std::string archiv = ReadFileBytes(f / "old" / "ARCHIV.DBF");
    WriteFileBytes(f / "old" / "ARCHIV.DBF", std::string(300, 'z'));
    WriteUpdateIni(f, true);
    EXPECT_TRUE(f.Create().StartFailed());
    EXPECT_EQ(f.Port().OpenStatusWindows(), 0);
    f.Destroy();
    EXPECT_TRUE(fs::exists(f / "update.ini"));
    // Put right, the next start copies everything once more, nothing twice.
    WriteFileBytes(f / "old" / "ARCHIV.DBF", archiv);
    f.Port().Clear();
    TDM& dm = f.Create();
    ASSERT_FALSE(dm.StartFailed()) << f.Port().Texts().back();
    EXPECT_EQ(dm.hdsClients.RecordCount(), 3);
    EXPECT_EQ(dm.hdsArchivH.RecordCount(), 2);
    EXPECT_EQ(TTableProbe(f.Folder(), "ARCHIV.DBF")->RecordCount(), 4);
    EXPECT_FALSE(fs::exists(f / "update.ini"));
}
