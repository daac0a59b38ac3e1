/*
 * Tests TDiskFile on a real file: open errors, sharing modes, reads and writes at positions,
 * byte-range locks, and Truncate's need for full access. Each test gets its own folder in the
 * temporary directory, named from the random seed and the test name, with a ten-byte T.DBF;
 * TearDown removes the folder again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/file/DiskFile.h"
#include "engine/base/Exception.h"

namespace fs = std::filesystem;

namespace {

class DiskFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seed and test name keep folders apart between tests and runs; remove_all clears anything
        // an earlier run left behind.
        dir_ = fs::temp_directory_path() /
               ("diskfile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "T.DBF").string();
        std::ofstream(path_) << "0123456789";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string path_;
};

// Returns the message of an EDbfError thrown by action, or "" when it returns normally; other
// exceptions pass through.
std::string MessageOf(auto&& action) {
    try {
        action();
    } catch (const EDbfError& e) {
        return e.what();
    }
    return "";
}

TEST_F(DiskFileTest, OpenErrorsCarryTheFileName) {
    TDiskFile missing((dir_ / "NONE.DBF").string());
    EXPECT_EQ(MessageOf([&] { missing.Open(true, true); }),
              "File " + (dir_ / "NONE.DBF").string() + " could not be found");
    // Opening a folder as a file gives "Access denied" and not "could not be found".
    TDiskFile folder(dir_.string());
    EXPECT_EQ(MessageOf([&] { folder.Open(true, false); }),
              "Access denied to file " + dir_.string());
}

TEST_F(DiskFileTest, SharingModesExcludeEachOther) {
    TDiskFile a(path_), b(path_), c(path_);
    a.Open(true, true);
    b.Open(true, false);  // two shared opens live together
    // While shared opens exist an unshared open is refused; once they close, the unshared c in
    // turn blocks the shared a.
    EXPECT_EQ(MessageOf([&] { c.Open(false, true); }), "Access denied to file " + path_);
    a.Close();
    b.Close();
    c.Open(false, true);
    EXPECT_EQ(MessageOf([&] { a.Open(true, true); }), "Access denied to file " + path_);
    // Creating over a file in use must not empty it.
    TDiskFile d(path_);
    // Create fails while c holds the file, and Size shows all ten bytes are still there.
    EXPECT_EQ(MessageOf([&] { d.Create(); }), "Could not create file " + path_);
    EXPECT_EQ(c.Size(), 10);
}

TEST_F(DiskFileTest, ReadsAndWritesAtPositions) {
    TDiskFile f(path_);
    f.Open(true, true);
    char buf[4] = {};
    // ReadAt returns how many bytes it got: 2 of 4 from offset 8 of a ten-byte file, while
    // ReadExactAt treats the short read as an error.
    EXPECT_EQ(f.ReadAt(8, buf, 4), 2u);
    EXPECT_EQ(MessageOf([&] { f.ReadExactAt(8, buf, 4); }), "Error on Read of file " + path_);
    f.WriteAt(12, "AB", 2);  // past the end: the gap reads as zero bytes
    EXPECT_EQ(f.Size(), 14);
    f.ReadExactAt(10, buf, 4);
    // Bytes 10 and 11 are the zero gap, and 12 and 13 are "AB".
    EXPECT_EQ(std::string(buf, 4), std::string("\0\0AB", 4));
    TDiskFile ro(path_);
    ro.Open(true, false);
    // This open has false as its second argument, and writing through it fails.
    EXPECT_EQ(MessageOf([&] { ro.WriteAt(0, "x", 1); }), "Error writing to " + path_);
}

TEST_F(DiskFileTest, LocksNestAndExcludeOtherOpens) {
    TDiskFile a(path_), b(path_);
    a.Open(true, true);
    b.Open(true, true);
    EXPECT_TRUE(a.Lock(0x7FFFFFFE, 1));
    EXPECT_TRUE(a.Lock(0x7FFFFFFE, 1));   // nested
    // One open holds one region at a time, even when the second region does not overlap the first.
    EXPECT_FALSE(a.Lock(0x40000000, 1));  // a second region while one is held
    EXPECT_FALSE(b.Lock(0x7FFFFFFE, 1));  // held by the other open
    EXPECT_TRUE(b.Lock(0x7FFFFFFD, 1));   // a neighbouring byte is free
    b.Unlock();
    a.Unlock();
    // a locked the byte twice, so one Unlock leaves it held, and the second releases it.
    EXPECT_FALSE(b.Lock(0x7FFFFFFE, 1));  // still held once
    a.Unlock();
    EXPECT_TRUE(b.Lock(0x7FFFFFFE, 1));
    b.Unlock();
}

TEST_F(DiskFileTest, TruncateNeedsFullAccess) {
    TDiskFile f(path_);
    f.Open(true, true);
    EXPECT_EQ(MessageOf([&] { f.Truncate(4); }), "Truncate requires full access to file " + path_);
    // Holding the full-access region lets a shared open truncate; an unshared open can truncate
    // without this lock.
    ASSERT_TRUE(f.Lock(TDiskFile::kFullAccessOffset, TDiskFile::kFullAccessLength));
    f.Truncate(4);
    EXPECT_EQ(f.Size(), 4);
    f.Unlock();
    f.Close();
    f.Open(false, true);
    f.Truncate(2);
    EXPECT_EQ(f.Size(), 2);
}

}  // namespace
