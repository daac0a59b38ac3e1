/*
 * Checks the lock regions that each TLockProtocol gives for table, header, record and memo locks.
 * A real memo file then shows that PutMemo waits while another open holds the memo lock, and gives
 * up with a message after a bounded time while leaving the field unchanged.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/engine/table/DbfTestSupport.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/file/LockProtocol.h"

namespace {

TEST(LockProtocol, RegionsOfTheThreeSchemes) {
    struct Case {
        TLockProtocol protocol;
        TLockRegion table, header, record7, record7Indexed, memo;
    };
    // Record 7 of a table with header length 193 and record length 42.
    const Case cases[] = {
        {TLockProtocol::Default,
         {0x40000000, 0x3FFFFFFF},
         {0x7FFFFFFE, 1},
         {0x40000000 + 193 + 6 * 42, 1},
         {0x7FFFFFFE - 7, 1},
         {0x7FFFFFFD, 1}},
        {TLockProtocol::FoxLock,
         {0x40000000, 0x3FFFFFFF},
         {0x7FFFFFFE, 1},
         {0x40000000 + 193 + 6 * 42, 1},
         {0x7FFFFFFE - 7, 1},
         {0x7FFFFFFD, 1}},
        {TLockProtocol::DB4Lock,
         {0x40000000, 0xB0000000},
         {0xEFFFFFFF, 1},
         {0xEFFFFFFF - 8, 1},
         {0xEFFFFFFF - 8, 1},
         {0xEFFFFFFE, 2}},
        {TLockProtocol::ClipLock,
         {1000000000, 1000000000},
         {1000000000, 1},
         {1000000007, 1},
         {1000000007, 1},
         {1000000000, 1}},
    };
    // TLockRegion is compared field by field.
    auto same = [](TLockRegion a, TLockRegion b) {
        return a.offset == b.offset && a.length == b.length;
    };
    for (const auto& c : cases) {
        // The protocol number goes with each failure, so the failing case can be identified.
        const int p = static_cast<int>(c.protocol);
        EXPECT_TRUE(same(TableLockRegion(c.protocol), c.table)) << p;
        EXPECT_TRUE(same(HeaderLockRegion(c.protocol), c.header)) << p;
        EXPECT_TRUE(same(RecordLockRegion(c.protocol, 7, false, 193, 42), c.record7)) << p;
        EXPECT_TRUE(same(RecordLockRegion(c.protocol, 7, true, 193, 42), c.record7Indexed)) << p;
        EXPECT_TRUE(same(MemoLockRegion(c.protocol), c.memo)) << p;
    }
}

class MemoLockTest : public DbfTempDirTest {};

TEST_F(MemoLockTest, MemoWritesWaitForTheLockThenGiveUp) {
    TCreateDbfDataSet create;
    create.CreateFields = {"INFO;M;10;0"};
    ASSERT_TRUE(create.BuildTableFile(Path("M.DBF")));
    TDbfRecordFile t;
    t.Open(Path("M.DBF"), true, true);
    t.BlankRecord();

    // Another open holds the memo lock for a while: the write waits for it.
    TDiskFile other(Path("M.FPT"));
    other.Open(true, true);
    // The byte locked here is Default's memo region from the table above.
    ASSERT_TRUE(other.Lock(0x7FFFFFFD, 1));
    std::thread release([&] {
        // This thread releases the lock after 300 ms, and PutMemo keeps retrying until then.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.Unlock();
    });
    const auto start = std::chrono::steady_clock::now();
    t.Current().PutMemo(0, "waited");
    // join comes before the checks, so the Unlock has finished by then.
    release.join();
    // 250 ms leaves slack for timers below the 300 ms sleep.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(t.Current().GetMemo(0), "waited");

    // Held for good: 100 tries 50 ms apart, then the message.
    ASSERT_TRUE(other.Lock(0x7FFFFFFD, 1));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(DbfMessageOf([&] { t.Current().PutMemo(0, "never"); }),
              "Can not Lock file " + Path("M.FPT"));
    // 100 tries 50 ms apart take about five seconds; 4900 ms allows for timing slack.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(4900));
    EXPECT_EQ(t.Current().GetMemo(0), "waited");  // the field is unchanged
}

}  // namespace
