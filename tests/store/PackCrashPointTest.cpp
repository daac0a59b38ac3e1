// Every crash point of PackTables. A child process packs CLIENTS, ARCHIV_H
// and ARCHIV (each with deleted records) and dies just before its n-th write
// to any file (a pwrite, a truncation, a rename or a removal), for every n in
// turn, and once more halfway through each pwrite. After each death the next
// start must open every table without asking anything, and each table must
// show every kept record exactly once, with its memo: a pack replaces a
// table only by renaming a finished copy over it.
//
// The test binary counts the writes by standing in for those calls; the count
// is off unless the test arms it in its child.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "tests/store/StoreTestSupport.h"

namespace {

// Writes still allowed before the process dies; below zero nothing counts.
std::atomic<long> gPackWritesLeft{-1};
bool gPackTorn = false;

// False when the process is to die at this call; `keep` bytes of a write are
// still to be written first.
bool Survives(size_t count, size_t& keep) {
    if (gPackWritesLeft.load(std::memory_order_relaxed) < 0) return true;
    if (gPackWritesLeft.fetch_sub(1, std::memory_order_relaxed) != 0) return true;
    keep = gPackTorn ? count / 2 : 0;
    return false;
}

[[noreturn]] void Die() {
    raise(SIGKILL);
    _exit(9);
}

template <typename T>
T Next(const char* name) {
    return reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    size_t keep = 0;
    if (!Survives(count, keep)) {
        if (keep > 0) next(fd, buffer, keep, offset);
        Die();
    }
    return next(fd, buffer, count, offset);
}

extern "C" int ftruncate(int fd, off_t length) noexcept {
    static const auto next = Next<int (*)(int, off_t)>("ftruncate");
    size_t keep = 0;
    if (!Survives(0, keep)) Die();
    return next(fd, length);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    size_t keep = 0;
    if (!Survives(0, keep)) Die();
    return next(from, to);
}

extern "C" int remove(const char* path) noexcept {
    static const auto next = Next<int (*)(const char*)>("remove");
    size_t keep = 0;
    if (!Survives(0, keep)) Die();
    return next(path);
}

extern "C" int unlink(const char* path) noexcept {
    static const auto next = Next<int (*)(const char*)>("unlink");
    size_t keep = 0;
    if (!Survives(0, keep)) Die();
    return next(path);
}

namespace {

namespace fs = std::filesystem;

struct TKept {
    std::vector<int> clients;
    std::vector<int> headers;
    std::vector<std::string> notes;
    std::vector<int> lines;
};

// Kept records of the three tables as the data module shows them.
TKept Shown(TDM& dm) {
    TKept shown;
    for (dm.hdsClients.First(); !dm.hdsClients.Eof(); dm.hdsClients.Next())
        shown.clients.push_back(dm.hdsClients.FieldByName("ID").AsInteger());
    for (dm.hdsArchivH.First(); !dm.hdsArchivH.Eof(); dm.hdsArchivH.Next()) {
        shown.headers.push_back(dm.hdsArchivH.FieldByName("ARCHIV_ID").AsInteger());
        shown.notes.push_back(dm.hdsArchivH.FieldByName("NOTES").AsString());
    }
    dm.hdsArchiv.SetMasterSource(nullptr);
    for (dm.hdsArchiv.First(); !dm.hdsArchiv.Eof(); dm.hdsArchiv.Next())
        shown.lines.push_back(dm.hdsArchiv.FieldByName("POSITION").AsInteger());
    std::sort(shown.clients.begin(), shown.clients.end());
    std::sort(shown.headers.begin(), shown.headers.end());
    std::sort(shown.notes.begin(), shown.notes.end());
    std::sort(shown.lines.begin(), shown.lines.end());
    return shown;
}

class PackCrashPoint : public ::testing::Test {
protected:
    TStoreFixture f_;
    fs::path pristine_ = f_ / "tmp" / "pristine";
    TKept expected_;

    void SetUp() override {
        std::vector<int> ids;
        for (int id = 2; id <= 40; ++id) ids.push_back(id);
        AddClients(f_.Folder(), ids);
        {
            TTableProbe h(f_.Folder(), "ARCHIV_H.DBF");
            TTableProbe l(f_.Folder(), "ARCHIV.DBF");
            for (int i = 1; i <= 20; ++i) {
                h->Append();
                h->FieldByName("ARCHIV_ID").SetAsInteger(i);
                h->FieldByName("NOTES").SetAsString("заметка " + std::to_string(i));
                h->Post();
                if (i % 3 == 0) h->Delete();
                l->Append();
                l->FieldByName("ARCHIV_ID").SetAsInteger(i);
                l->FieldByName("POSITION").SetAsInteger(i);
                l->Post();
                if (i % 4 == 0) l->Delete();
            }
            TTableProbe c(f_.Folder(), "CLIENTS.DBF");
            c->SetIndexName("ID");
            for (c->First(); !c->Eof();) {
                if (c->FieldByName("ID").AsInteger() % 5 == 0)
                    c->Delete();
                else
                    c->Next();
            }
        }
        expected_ = Shown(f_.Create());
        f_.Destroy();
        ASSERT_EQ(expected_.clients.size(), 32u);
        ASSERT_EQ(expected_.headers.size(), 14u);
        ASSERT_EQ(expected_.lines.size(), 15u);
        fs::create_directories(pristine_);
        for (const auto& entry : fs::directory_iterator(f_.Folder()))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), pristine_ / entry.path().filename());
    }

    void Restore() {
        for (const auto& entry : fs::directory_iterator(f_.Folder()))
            if (entry.is_regular_file()) fs::remove(entry.path());
        fs::remove_all(f_ / "tmp" / "pack-CLIENTS");
        fs::remove_all(f_ / "tmp" / "pack-ARCHIV_H");
        fs::remove_all(f_ / "tmp" / "pack-ARCHIV");
        for (const auto& entry : fs::directory_iterator(pristine_))
            fs::copy_file(entry.path(), f_ / entry.path().filename().string());
    }

    // Packs in a child allowed `writes` writes; true when it died there
    // instead of finishing.
    bool PackUntil(long writes, bool torn) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            try {
                TDM& dm = f_.Create();
                if (dm.StartFailed()) _exit(4);
                gPackTorn = torn;
                gPackWritesLeft = writes;
                dm.PackTables();
                gPackWritesLeft = -1;
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the pack failed after " << writes << " writes";
            return false;
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    void CheckNextStart(long writes, bool torn, bool packAgain = false) {
        SCOPED_TRACE("died at write " + std::to_string(writes) + (torn ? " (torn)" : ""));
        f_.Port().Clear();
        TDM& dm = f_.Create();
        ASSERT_FALSE(dm.StartFailed()) << f_.Port().Texts().back();
        EXPECT_TRUE(f_.Port().Boxes().empty()) << f_.Port().Boxes()[0].text;
        const TKept shown = Shown(dm);
        EXPECT_EQ(shown.clients, expected_.clients);
        EXPECT_EQ(shown.headers, expected_.headers);
        EXPECT_EQ(shown.notes, expected_.notes);
        EXPECT_EQ(shown.lines, expected_.lines);
        if (packAgain) {
            // The next pack finishes what this one left.
            dm.PackTables();
            EXPECT_EQ(Shown(dm).clients, expected_.clients);
            EXPECT_EQ(Shown(dm).headers, expected_.headers);
        }
        f_.Destroy();
    }
};

}  // namespace

TEST_F(PackCrashPoint, EveryWriteOfAPackLeavesEachKeptRecordExactlyOnce) {
    long writes = 0;
    for (;; ++writes) {
        Restore();
        if (!PackUntil(writes, false)) break;
        CheckNextStart(writes, false, writes % 8 == 0);
        if (HasFailure()) return;
    }
    // The pack does real work: many points were tried, and it finished.
    EXPECT_GT(writes, 20);
    CheckNextStart(writes, false);
    for (long n = 1; n < writes; n += 4) {
        Restore();
        if (!PackUntil(n, true)) break;
        CheckNextStart(n, true);
        if (HasFailure()) return;
    }
}

namespace {

// The start that restores a damaged CLIENTS from "old", killed before each of
// its writes, renames and removals: the start after it must open CLIENTS
// (restoring it again when needed) with the clients of the backup, each once.
class RestoreCrashPoint : public ::testing::Test {
protected:
    TStoreFixture f_;
    fs::path pristine_ = f_ / "tmp" / "pristine";
    std::vector<int> expected_;

    void SetUp() override {
        AddClients(f_.Folder(), {2, 3, 4, 5, 6, 7, 8, 9, 10});
        f_.Create().BackupTables();
        f_.Destroy();
        AddClients(f_.Folder(), {11});
        // Only the table in "old": its index comes back made anew.
        fs::remove(f_ / "old" / "CLIENTS.CDX");
        WriteFileBytes(f_ / "CLIENTS.DBF", std::string(700, 'x'));
        expected_ = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        fs::create_directories(pristine_);
        for (const auto& entry : fs::directory_iterator(f_.Folder()))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), pristine_ / entry.path().filename());
    }

    void Restore() {
        for (const auto& entry : fs::directory_iterator(f_.Folder()))
            if (entry.is_regular_file()) fs::remove(entry.path());
        for (const auto& entry : fs::directory_iterator(pristine_))
            fs::copy_file(entry.path(), f_ / entry.path().filename().string());
    }

    bool StartUntil(long writes) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            gPackWritesLeft = writes;
            try {
                TDM& dm = f_.Create();
                gPackWritesLeft = -1;
                _exit(dm.StartFailed() ? 4 : 0);
            } catch (...) {
                _exit(3);
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the start failed after " << writes << " writes";
            return false;
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

}  // namespace

TEST_F(RestoreCrashPoint, EveryWriteOfARestoreLeavesATableTheNextStartOpens) {
    long writes = 0;
    for (;; ++writes) {
        Restore();
        if (!StartUntil(writes)) break;
        SCOPED_TRACE("died at write " + std::to_string(writes));
        f_.Port().Clear();
        TDM& dm = f_.Create();
        ASSERT_FALSE(dm.StartFailed()) << f_.Port().Texts().back();
        dm.hdsClients.SetIndexName("ID");
        std::vector<int> ids;
        for (dm.hdsClients.First(); !dm.hdsClients.Eof(); dm.hdsClients.Next())
            ids.push_back(dm.hdsClients.FieldByName("ID").AsInteger());
        EXPECT_EQ(ids, expected_);
        f_.Destroy();
        if (HasFailure()) return;
    }
    EXPECT_GT(writes, 2);
}
