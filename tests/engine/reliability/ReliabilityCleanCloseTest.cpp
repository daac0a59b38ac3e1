// How the index layer notices that a writer ended without closing its index
// file: the side file's slots, and the check at the next open. A "crash" here
// is a child process that ends with _exit in the middle of its work, so that
// nothing is closed or written back.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/engine/index/CdxTestSupport.h"
#include "tests/engine/reliability/ReliabilityTable.h"
#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxCleanClose.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxTag.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/base/Exception.h"

namespace {

// Runs work in a child process that then ends without any clean-up. What
// work opens must outlive it (made with new): the child ends before any
// destructor runs.
void CrashAfter(const std::function<void()>& work) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            work();
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class ReliabilityCleanCloseTest : public ::testing::Test {
protected:
    void SetUp() override { table_ = TReliabilityTable::Create(folder_.Path().string(), 40); }

    std::string Corrupted() const {
        return "Index file " + TReliabilityTable::IndexFile(table_) + " is corrupted";
    }
    std::string OpenError(bool shared = false) const {
        return ErrorOf([&] { TReliabilityTable t(table_, shared); });
    }
    // The repair: open without the check and rebuild every tag.
    void Repair() const {
        TReliabilityTable t(table_, false, false);
        t.Indexes().Reindex();
    }

    TScratchFolder folder_;
    std::string table_;
};

// What the record layer writes before the index layer moves the keys: with
// the index list no longer told, the record changes and the tags do not.
void WriteWithoutKeys(TReliabilityTable& t, int recNo, const std::function<void()>& change) {
    TDbfRecordFile& file = t.File();
    file.RemoveObserver(&t.Indexes());
    file.Go(recNo);
    change();
    t.Indexes().RecordWriting(recNo);
    file.Update(recNo);
}

TEST_F(ReliabilityCleanCloseTest, ACleanCloseLeavesNothingToCheck) {
    {
        TReliabilityTable t(table_, true);
        t.File().Go(3);
        t.File().Current().PutNumber(t.Field("QTY"), 7);
        t.File().Update(3);
    }
    EXPECT_EQ(OpenError(), "");
    // Every slot is free again.
    std::ifstream in(TCdxCleanClose::SideFileName(TReliabilityTable::IndexFile(table_)),
                     std::ios::binary);
    const std::string side((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(side.empty());
    EXPECT_EQ(side.find_first_not_of('\0'), std::string::npos);
}

// A crash in the middle of a write: the open finds the tags out of step,
// whatever the write did to the keys, and the repair brings them back.
TEST_F(ReliabilityCleanCloseTest, AWriteCutShortIsFoundAtOpen) {
    struct TCase {
        const char* what;
        std::function<void(TReliabilityTable&)> write;
    };
    const TCase cases[] = {
        {"a new key, count unchanged",
         [](TReliabilityTable& t) {
             WriteWithoutKeys(t, 5, [&] { t.File().Current().PutRaw(t.Field("NAME"), "Zebra"); });
         }},
        {"a record entering a FOR tag",
         [](TReliabilityTable& t) {
             // Record 3 has QTY 0.
             WriteWithoutKeys(t, 3, [&] { t.File().Current().PutNumber(t.Field("QTY"), 2); });
         }},
        {"a record leaving a FOR tag",
         [](TReliabilityTable& t) {
             WriteWithoutKeys(t, 4, [&] { t.File().Current().PutNumber(t.Field("QTY"), 0); });
         }},
        {"an append without keys",
         [](TReliabilityTable& t) {
             TDbfRecordFile& file = t.File();
             file.RemoveObserver(&t.Indexes());
             t.Indexes().RecordWriting(file.RecordCount() + 1);
             file.BlankRecord();
             file.Current().PutRaw(t.Field("ID"), "9999");
             file.Append();
         }},
        {"the old key gone, the new one not yet in",
         [](TReliabilityTable& t) {
             WriteWithoutKeys(t, 6, [&] { t.File().Current().PutRaw(t.Field("ID"), "7777"); });
             std::string key = "1006";
             key.resize(8, ' ');
             ASSERT_TRUE(t.Cdx().BeginUpdate());
             EXPECT_TRUE(t.Cdx().FindTag("ID")->DeleteKey(key.data(), 6));
             t.Cdx().EndUpdate();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        CrashAfter([&] { c.write(*new TReliabilityTable(table_, true)); });
        EXPECT_EQ(OpenError(), Corrupted());
        EXPECT_EQ(OpenError(true), Corrupted()) << "a shared open looks too";
        Repair();
        EXPECT_EQ(OpenError(), "");
        TReliabilityTable t(table_, false);
        EXPECT_TRUE(t.Check().empty());
    }
}

// A crash between writes, or in the middle of a write that had not yet
// reached the table: the check passes and the slot is forgotten.
TEST_F(ReliabilityCleanCloseTest, ACrashWithTheTagsInStepOpensNormally) {
    CrashAfter([&] {
        TReliabilityTable& t = *new TReliabilityTable(table_, true);
        t.File().Go(2);
        t.File().Current().PutNumber(t.Field("QTY"), 3);
        t.File().Update(2);
        t.Indexes().RecordWriting(7);  // and died before writing it
    });
    EXPECT_EQ(OpenError(), "");
    // Checked once: the left-over is gone.
    TCdxCleanClose look(TReliabilityTable::IndexFile(table_), false);
    EXPECT_FALSE(look.LeftOver().any);
}

// A crash in the middle of a batch of writes names no record: every tag is
// checked at the next open, which finds a record whose keys are missing and
// passes tags that are in step.
TEST_F(ReliabilityCleanCloseTest, ACrashInABatchHasEveryTagChecked) {
    CrashAfter([&] {
        TReliabilityTable& t = *new TReliabilityTable(table_, true);
        t.Indexes().BeginBatch();
        for (int recNo = 1; recNo <= 5; ++recNo) {
            t.File().Go(recNo);
            t.File().Current().PutNumber(t.Field("QTY"), recNo + 10);
            t.File().Update(recNo);
        }
    });
    {
        TCdxCleanClose look(TReliabilityTable::IndexFile(table_), false);
        EXPECT_TRUE(look.LeftOver().unknown);
    }
    EXPECT_EQ(OpenError(), "");

    CrashAfter([&] {
        TReliabilityTable& t = *new TReliabilityTable(table_, true);
        t.Indexes().BeginBatch();
        WriteWithoutKeys(t, 8, [&] { t.File().Current().PutRaw(t.Field("NAME"), "Lost key"); });
        t.File().AddObserver(&t.Indexes());
        t.File().Go(2);
        t.File().Current().PutNumber(t.Field("QTY"), 0);
        t.File().Update(2);
    });
    EXPECT_EQ(OpenError(), Corrupted());
    Repair();
    EXPECT_EQ(OpenError(), "");

    // A writer that dies after its batch ended leaves nothing to check.
    CrashAfter([&] {
        TReliabilityTable& t = *new TReliabilityTable(table_, true);
        t.Indexes().BeginBatch();
        t.File().Go(3);
        t.File().Current().PutNumber(t.Field("QTY"), 4);
        t.File().Update(3);
        t.Indexes().EndBatch();
    });
    TCdxCleanClose look(TReliabilityTable::IndexFile(table_), false);
    EXPECT_TRUE(look.LeftOver().any);
    EXPECT_FALSE(look.LeftOver().unknown);
    EXPECT_TRUE(look.LeftOver().records.empty());
}

// One of two writers dies; the survivor neither hides the crash nor is
// taken for dead.
TEST_F(ReliabilityCleanCloseTest, TheCrashOfOneOfTwoWritersIsNoticedWhileTheOtherGoesOn) {
    auto survivor = std::make_unique<TReliabilityTable>(table_, true);
    CrashAfter([&] {
        TReliabilityTable& t = *new TReliabilityTable(table_, true);
        WriteWithoutKeys(t, 9, [&] { t.File().Current().PutRaw(t.Field("NAME"), "Lost key"); });
    });
    {
        TCdxCleanClose look(TReliabilityTable::IndexFile(table_), false);
        EXPECT_TRUE(look.LeftOver().any);
        EXPECT_EQ(look.LeftOver().records, std::vector<uint32_t>{9});
    }
    EXPECT_EQ(OpenError(true), Corrupted());
    // The survivor's own writes and clean close change nothing of that.
    survivor->File().Go(1);
    survivor->File().Current().PutNumber(survivor->Field("QTY"), 2);
    survivor->File().Update(1);
    survivor.reset();
    EXPECT_EQ(OpenError(), Corrupted());
    Repair();
    EXPECT_EQ(OpenError(), "");
}

// A write whose keys could not be entered marks the file until a rebuild,
// even through a clean close.
TEST_F(ReliabilityCleanCloseTest, KeysThatCouldNotBeEnteredAreRemembered) {
    {
        TReliabilityTable t(table_, false);
        // A numeric key that turns into text for large quantities: the update
        // of such a record cannot make its key.
        t.Indexes().CloseAll();
        AddIndexTag(TReliabilityTable::IndexFile(table_), "ODD", "IIF(QTY>5,NAME,QTY)", "", true,
                    false, false, t.Compiler(), t.Source());
        t.Indexes().Open(TReliabilityTable::IndexFile(table_), false, true);
        t.File().Go(4);
        t.File().Current().PutNumber(t.Field("QTY"), 9);
        EXPECT_EQ(ErrorOf([&] { t.File().Update(4); }), "Variant types mismatch for compare");
    }
    EXPECT_EQ(OpenError(), Corrupted());
    // Reindex cannot help this tag either; the table holds the record as
    // written, so take QTY back first.
    {
        TDbfRecordFile file;
        file.Open(table_, false, true);
        file.Go(4);
        file.Current().PutNumber(file.FindField("QTY"), 1);
        file.Update(4);
    }
    Repair();
    EXPECT_EQ(OpenError(), "");
}

// A writer that died with its file marked out of step (a failed write, a
// rebuild cut short): the next open checks every tag completely. The mark
// goes once the tags are found in step, also after a repair that rebuilds
// the tags one by one from their definitions rather than by reindex.
TEST_F(ReliabilityCleanCloseTest, AnOutOfStepMarkLastsUntilTheTagsAreFoundInStep) {
    CrashAfter(
        [&] { (new TCdxCleanClose(TReliabilityTable::IndexFile(table_), true))->OutOfStep(); });
    EXPECT_EQ(OpenError(), "") << "nothing is out of step";

    CrashAfter([&] {
        (new TCdxCleanClose(TReliabilityTable::IndexFile(table_), true))->OutOfStep();
        // A record changed whose keys never followed.
        TDbfRecordFile file;
        file.Open(table_, true, true);
        file.Go(8);
        file.Current().PutRaw(file.FindField("ID"), "555");
        file.Update(8);
    });
    EXPECT_EQ(OpenError(), Corrupted());
    EXPECT_EQ(OpenError(), Corrupted()) << "the mark stays while the tags are out of step";
    {
        TReliabilityTable t(table_, false, false);
        t.Indexes().CloseAll();
        for (const TReliabilityTag& tag : kReliabilityTags) {
            AddIndexTag(TReliabilityTable::IndexFile(table_), tag.name, tag.key, tag.forExpression,
                        true, false, false, t.Compiler(), t.Source());
        }
    }
    EXPECT_EQ(OpenError(), "");
    TCdxCleanClose look(TReliabilityTable::IndexFile(table_), false);
    EXPECT_FALSE(look.LeftOver().any);
}

}  // namespace
