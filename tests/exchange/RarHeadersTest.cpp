#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "exchange/RarHeaders.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

const fs::path ArchiveData = fs::path(MIRVAK_TEST_DATA) / "archives";

}  // namespace

TEST(RarHeaders, FileHeadersInArchiveOrder) {
    // RAR 4: test.txt, testlink, testdir/test.txt, testdir, testemptydir.
    auto rar4 = ReadRarFileHeaders(ArchiveData / "rar4_basic.rar", 100);
    ASSERT_TRUE(rar4);
    ASSERT_EQ(rar4->size(), 5u);
    EXPECT_FALSE((*rar4)[0].directory);
    EXPECT_TRUE((*rar4)[0].stored);
    EXPECT_EQ((*rar4)[0].unpackedSize, 20u);
    EXPECT_TRUE((*rar4)[0].hasCrc);
    EXPECT_TRUE((*rar4)[3].directory);
    EXPECT_TRUE((*rar4)[4].directory);

    auto compressed = ReadRarFileHeaders(ArchiveData / "rar4_compressed.rar", 100);
    ASSERT_TRUE(compressed);
    ASSERT_EQ(compressed->size(), 6u);
    EXPECT_FALSE((*compressed)[0].stored);
    EXPECT_EQ((*compressed)[0].unpackedSize, 20111u);

    // RAR 5: helloworld.txt, stored, with the CRC-32 of its text.
    auto rar5 = ReadRarFileHeaders(ArchiveData / "rar5_stored.rar", 100);
    ASSERT_TRUE(rar5);
    ASSERT_EQ(rar5->size(), 1u);
    EXPECT_TRUE((*rar5)[0].stored);
    EXPECT_EQ((*rar5)[0].unpackedSize, 29u);
    EXPECT_TRUE((*rar5)[0].hasCrc);
    EXPECT_EQ((*rar5)[0].crc, 0x95A043B4u);

    auto rar5compressed = ReadRarFileHeaders(ArchiveData / "rar5_compressed.rar", 100);
    ASSERT_TRUE(rar5compressed);
    ASSERT_EQ(rar5compressed->size(), 1u);
    EXPECT_FALSE((*rar5compressed)[0].stored);
    EXPECT_EQ((*rar5compressed)[0].unpackedSize, 1200u);
}

TEST(RarHeaders, DamagedAndForeignFilesAreNotRead) {
    // A flipped bit in a file header breaks its checksum.
    EXPECT_FALSE(ReadRarFileHeaders(ArchiveData / "rar4_header_corrupt.rar", 100));
    EXPECT_FALSE(ReadRarFileHeaders(ArchiveData / "zip_nested.zip", 100));
    EXPECT_FALSE(ReadRarFileHeaders(ArchiveData / "missing.rar", 100));
    // More headers than allowed.
    EXPECT_FALSE(ReadRarFileHeaders(ArchiveData / "rar4_basic.rar", 4));
    // Flipped data leaves the headers readable: the unpacker finds the damage.
    EXPECT_TRUE(ReadRarFileHeaders(ArchiveData / "rar5_badcrc.rar", 100));
}

// Every cut of an archive reads safely: nothing, or the headers that lie
// wholly before the cut.
TEST(RarHeaders, EveryTruncatedPrefixReadsSafely) {
    const fs::path scratch = ScratchFolder();
    for (const char* name : {"rar4_basic.rar", "rar5_stored.rar", "rar5_compressed.rar"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFile(ArchiveData / name);
        const auto whole = ReadRarFileHeaders(ArchiveData / name, 100);
        ASSERT_TRUE(whole);
        for (size_t size = 0; size < bytes.size(); ++size) {
            // A file per cut: truncating one file over and over is slow on ext4.
            const fs::path file = scratch / (std::to_string(size) + name);
            WriteFile(file, bytes.substr(0, size));
            const auto cut = ReadRarFileHeaders(file, 100);
            if (cut) {
                EXPECT_LE(cut->size(), whole->size()) << size;
            }
        }
    }
}
