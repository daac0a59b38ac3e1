/*
 * Runs the file helpers against real files in a fresh temporary folder: size and date, forced and
 * mask deletion, copying, moving, and name resolution. Files are found whatever the case of the
 * name asked for. The delete, copy and move helpers take a flag. With the flag set, a failure
 * raises EOSError, whose text the fixture compares with SystemErrorText for the expected errno and
 * path. With it clear, they return false.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "TestFolder.h"
#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/SystemErrorText.h"
#include "engine/text/FileNameCase.h"

namespace fs = std::filesystem;

namespace {

// The text a failure on the file raises: the system's words in Russian and
// the file.
std::string SystemText(int error, const std::filesystem::path& file) {
    // Uses the generic category, so the error number is read as a POSIX errno.
    return SystemErrorText(std::error_code(error, std::generic_category()), file.string());
}

class FileHelpersTest : public ::testing::Test {
protected:
    // gtest constructs the fixture for each test, so every test starts in an empty folder of its
    // own.
    TTestFolder folder;

    // The message of the EOSError the call raises, or "" when it raises none.
    template <typename Call>
    static std::string RaisedText(Call call) {
        try {
            // Only EOSError is caught. Any other exception leaves the call and fails the test.
            call();
        } catch (const EOSError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(FileHelpersTest, DateAndSizeOfFiles) {
    WriteBytes(folder / "PRICE.DBF", "12345");
    // Written as PRICE.DBF and asked for as price.dbf: the size is found ignoring case.
    EXPECT_EQ(FileSizeOf(folder / "price.dbf"), 5);
    EXPECT_EQ(FileSizeOf(folder / "none.dbf"), -1);
    // A folder counts as no file: its size is -1 and its date is 0.
    EXPECT_EQ(FileSizeOf(folder.Path()), -1);
    EXPECT_EQ(FileDateOf(folder / "none.dbf"), 0);
    EXPECT_EQ(FileDateOf(folder.Path()), 0);
    EXPECT_NEAR(FileDateOf(folder / "Price.dbf"), Now(), 60.0 / 86400);

    const TDateTime when = EncodeDate(2005, 12, 31) + EncodeTime(14, 30, 0, 250);
    ASSERT_TRUE(SetFileDateOf(folder / "price.DBF", when));
    // The 1e-9-day tolerance is about 86 microseconds, so the 250 ms part of the time must survive
    // the round trip.
    EXPECT_NEAR(FileDateOf(folder / "PRICE.DBF"), when, 1e-9);
    EXPECT_FALSE(SetFileDateOf(folder / "none.dbf", when));
}

TEST_F(FileHelpersTest, ForceDeleteClearsReadOnlyAndReportsTheSystemText) {
    WriteBytes(folder / "Order.DBF", "x");
    // The file is made read-only for its owner, yet the forced deletion still removes it.
    fs::permissions(folder / "Order.DBF", fs::perms::owner_read);
    EXPECT_TRUE(ForceDeleteFile(folder / "order.dbf", true));
    EXPECT_FALSE(fs::exists(folder / "Order.DBF"));

    EXPECT_FALSE(ForceDeleteFile(folder / "order.dbf", false));
    EXPECT_EQ(RaisedText([&] { ForceDeleteFile(folder / "order.dbf", true); }),
              SystemText(ENOENT, folder / "order.dbf"));
    fs::create_directory(folder / "sub");
    // A folder is refused with EISDIR and left in place.
    EXPECT_EQ(RaisedText([&] { ForceDeleteFile(folder / "sub", true); }),
              SystemText(EISDIR, folder / "sub"));
    EXPECT_TRUE(fs::exists(folder / "sub"));
}

TEST_F(FileHelpersTest, DeleteFilesByMaskMatchesIgnoringCase) {
    for (const char* name : {"a.dbf", "B.DBF", "c.Dbf", "keep.cdx", "readme", "Заказ.DBF"})
        WriteBytes(folder / name, "x");
    // A folder whose name fits the mask is kept. The Cyrillic name with an upper-case extension is
    // matched.
    fs::create_directory(folder / "dir.dbf");
    EXPECT_TRUE(DeleteFilesByMask(folder / "*.dbf", true));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"dir.dbf", "keep.cdx", "readme"}));

    EXPECT_TRUE(DeleteFilesByMask(folder / "none*.x", true));   // nothing matches: success
    EXPECT_TRUE(DeleteFilesByMask(folder / "README.*", true));  // ".*" takes names without one
    EXPECT_FALSE(fs::exists(folder / "readme"));
    // When the folder of the mask is missing, the error names that folder, not the mask.
    EXPECT_EQ(RaisedText([&] { DeleteFilesByMask(folder / "missing" / "*.*", true); }),
              SystemText(ENOENT, folder / "missing"));
    EXPECT_FALSE(DeleteFilesByMask(folder / "missing" / "*.*", false));
}

TEST_F(FileHelpersTest, CopyKeepsTheTimeAndRespectsOverwrite) {
    WriteBytes(folder / "Price.dbf", "price");
    const TDateTime when = EncodeDate(2010, 1, 2) + EncodeTime(3, 4, 5);
    ASSERT_TRUE(SetFileDateOf(folder / "Price.dbf", when));
    fs::create_directory(folder / "orders");

    // The folder asked for as ORDERS resolves to orders, and the copy keeps the source's
    // modification time.
    ASSERT_TRUE(CopyFileTo(folder / "PRICE.DBF", folder / "ORDERS" / "0001.dbf", false, true));
    EXPECT_EQ(ReadBytes(folder / "orders" / "0001.dbf"), "price");
    EXPECT_NEAR(FileDateOf(folder / "orders" / "0001.dbf"), when, 1e-9);

    WriteBytes(folder / "Price.dbf", "newer");
    // Without overwrite, the existing 0001.dbf is found under the spelling 0001.DBF and the copy
    // is refused.
    EXPECT_FALSE(CopyFileTo(folder / "Price.dbf", folder / "orders" / "0001.DBF", false, false));
    EXPECT_EQ(RaisedText([&] {
                  CopyFileTo(folder / "Price.dbf", folder / "orders" / "0001.dbf", false, true);
              }),
              SystemText(EEXIST, folder / "orders" / "0001.dbf"));
    // Overwriting goes to the existing file, whatever the spelling asked for.
    ASSERT_TRUE(CopyFileTo(folder / "Price.dbf", folder / "orders" / "0001.DBF", true, true));
    EXPECT_EQ(ReadBytes(folder / "orders" / "0001.dbf"), "newer");
    EXPECT_FALSE(fs::exists(folder / "orders" / "0001.DBF"));

    EXPECT_EQ(RaisedText([&] { CopyFileTo(folder / "none", folder / "x", true, true); }),
              SystemText(ENOENT, folder / "none"));
    EXPECT_FALSE(CopyFileTo(folder / "none", folder / "x", true, false));
}

TEST_F(FileHelpersTest, MoveRenamesAndSkipsNamesEqualIgnoringCase) {
    WriteBytes(folder / "0001.dbf", "one");
    WriteBytes(folder / "0002.dbf", "two");
    // Equal ignoring case and surrounding blanks: nothing happens.
    EXPECT_TRUE(MoveFileTo(folder / "0001.dbf", (folder / "0001.DBF").string() + " ", false, true));
    EXPECT_TRUE(fs::exists(folder / "0001.dbf"));

    EXPECT_EQ(
        RaisedText([&] { MoveFileTo(folder / "0001.dbf", folder / "0002.dbf", false, true); }),
        SystemText(EEXIST, folder / "0002.dbf"));
    EXPECT_EQ(ReadBytes(folder / "0002.dbf"), "two");
    // Both names resolve to the existing files, 0001.dbf and 0002.dbf, so no upper-case file
    // appears.
    ASSERT_TRUE(MoveFileTo(folder / "0001.DBF", folder / "0002.DBF", true, true));
    EXPECT_EQ(ReadBytes(folder / "0002.dbf"), "one");
    EXPECT_FALSE(fs::exists(folder / "0001.dbf"));
    EXPECT_FALSE(fs::exists(folder / "0002.DBF"));

    ASSERT_TRUE(MoveFileTo(folder / "0002.dbf", folder / "0003.dbf", false, true));
    EXPECT_EQ(ReadBytes(folder / "0003.dbf"), "one");
    // The source was already moved away, so the move fails with ENOENT for the source path.
    EXPECT_EQ(RaisedText([&] { MoveFileTo(folder / "0002.dbf", folder / "x", false, true); }),
              SystemText(ENOENT, folder / "0002.dbf"));
    EXPECT_FALSE(MoveFileTo(folder / "0002.dbf", folder / "x", false, false));
}

TEST_F(FileHelpersTest, ResolveFileNameComponentByComponent) {
    fs::create_directories(folder / "Orders" / "Архив");
    WriteBytes(folder / "Orders" / "Архив" / "Заказ.DBF", "x");
    WriteBytes(folder / "PARAMS.DBF", "x");

    const struct {
        fs::path asked;
        fs::path found;
    } cases[] = {
        {folder / "params.dbf", folder / "PARAMS.DBF"},
        {folder / "PARAMS.DBF", folder / "PARAMS.DBF"},
        {folder / "ORDERS" / "архив" / "заказ.dbf", folder / "Orders" / "Архив" / "Заказ.DBF"},
        {folder / "orders" / "АРХИВ", folder / "Orders" / "Архив"},
        // Missing parts keep the caller's spelling from there on.
        {folder / "orders" / "New" / "File.ini", folder / "Orders" / "New" / "File.ini"},
        {folder / "clients.dbf", folder / "clients.dbf"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveFileName(c.asked), c.found) << c.asked;

    // An exact match wins over another spelling; otherwise the first in byte order.
    WriteBytes(folder / "Params.dbf", "y");
    EXPECT_EQ(ResolveFileName(folder / "Params.dbf"), folder / "Params.dbf");
    // PARAMS.DBF sorts before Params.dbf because 'A' (0x41) comes before 'a' (0x61) in byte order.
    EXPECT_EQ(ResolveFileName(folder / "params.DBF"), folder / "PARAMS.DBF");
}

}  // namespace
