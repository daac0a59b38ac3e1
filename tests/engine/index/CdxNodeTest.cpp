/*
 * Exercises index nodes encoded into blocks of kCdxBlockSize bytes. The leaf layout derives how
 * many bits record numbers and the duplicate and trailing counts get, from the key length and the
 * highest record number. Leaf and interior nodes are encoded and decoded back and compared entry
 * by entry. BestLeafCut is checked against a brute-force search over every cut with LeafBytes.
 * Decode must refuse damaged blocks with a reason and must survive random bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/index/CdxNode.h"

namespace {

// Encodes into a zero-filled buffer, so any byte the encoder leaves untouched compares as zero.
std::string Block(const TCdxNode& node, char pad) {
    std::string block(kCdxBlockSize, '\0');
    node.Encode(block.data(), pad);
    return block;
}

// Reads a little-endian 16-bit value; the bytes 0x34, 0x12 give 0x1234.
uint16_t Get16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 (static_cast<unsigned char>(b[at + 1]) << 8));
}

TEST(CdxNodeTest, LeafLayoutFitsCountsAndRecordNumbers) {
    struct Case {
        int keyLength;
        uint32_t maxRecNo;
        int recordBits, countBits, bytes;
    };
    // In every row, record bits plus both count widths fill the entry bytes exactly. For example,
    // 16 + 4 + 4 = 24 bits = 3 bytes, and 18 + 7 + 7 = 32 bits = 4 bytes. A highest record number
    // of 65536 no longer fits 16 bits and pushes the entry to 4 bytes.
    const Case cases[] = {
        {10, 0, 16, 4, 3},   {8, 65535, 16, 4, 3},       {8, 65536, 24, 4, 4},
        {100, 22, 10, 7, 3}, {100, 5000, 18, 7, 4},      {240, 200000, 24, 8, 5},
        {1, 1, 22, 1, 3},    {11, 0xFFFFFFFF, 32, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keyLength) + "/" + std::to_string(c.maxRecNo));
        const TCdxLeafLayout layout = TCdxLeafLayout::For(c.keyLength, c.maxRecNo);
        EXPECT_EQ(layout.recordBits, c.recordBits);
        // The duplicate and trailing counts get the same width in every case.
        EXPECT_EQ(layout.duplicateBits, c.countBits);
        EXPECT_EQ(layout.trailingBits, c.countBits);
        EXPECT_EQ(layout.bytes, c.bytes);
    }
}

TEST(CdxNodeTest, EmptyRootLeafBytes) {
    // The second argument selects a leaf here and an interior node at 544. The attributes are set
    // explicitly before encoding.
    TCdxNode root(10, true);
    root.attributes = kCdxRootNode | kCdxLeafNode;
    const std::string block = Block(root, ' ');
    std::string expected(kCdxBlockSize, '\0');
    const unsigned char header[] = {3,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xE8, 0x01, 0xFF, 0xFF,
                                    0,    0,    0x0F, 0x0F, 16,   4,    4,    3};
    // Everything after the 24 header bytes must stay zero for an empty leaf.
    std::memcpy(expected.data(), header, sizeof header);
    EXPECT_EQ(block, expected);
}

// Keys with long shared beginnings, trailing pad bytes, equal keys and an
// all-pad key come back as written, and the free space is what is left.
TEST(CdxNodeTest, LeafEntriesRoundTrip) {
    // Both pad bytes are checked, since trailing bytes are measured against the pad.
    for (char pad : {' ', '\0'}) {
        TCdxNode leaf(12, true);
        const char* keys[] = {"", "A", "AB", "AB", "ABCDEFGHIJKL", "ABCDEFGHIJKM", "B"};
        uint32_t recNo = 70000;
        for (const char* k : keys) {
            std::string key(k);
            key.resize(12, pad);
            // Inserting at Count() appends; the keys are already in ascending order.
            leaf.Insert(leaf.Count(), key.data(), recNo++);
        }
        ASSERT_TRUE(leaf.Fits(pad));
        const std::string block = Block(leaf, pad);
        TCdxNode back;
        std::string problem;
        // On failure, Decode writes its reason into `problem`, which is printed with the
        // assertion.
        ASSERT_TRUE(back.Decode(block.data(), 12, pad, &problem)) << problem;
        ASSERT_EQ(back.Count(), leaf.Count());
        for (int i = 0; i < leaf.Count(); ++i) {
            EXPECT_EQ(back.KeyView(i), leaf.KeyView(i));
            EXPECT_EQ(back.RecNo(i), leaf.RecNo(i));
        }
        // The 16-bit value at offset 12 must equal kCdxLeafSpace less the bytes the entries take.
        EXPECT_EQ(Get16(block, 12), kCdxLeafSpace - leaf.LeafBytes(0, leaf.Count(), pad));
        // 7 entries of 4 bytes; stored bytes: 0 + 1 + 1 + 0 + 10 + 1 + 1.
        EXPECT_EQ(leaf.LeafBytes(0, leaf.Count(), pad), 7 * 4 + 14);
    }
}

TEST(CdxNodeTest, InteriorEntriesRoundTrip) {
    TCdxNode node(20, false);
    // Fills the node to exactly InteriorCapacity(20), which must still fit; one more insert at 557
    // must not. Child pointers are 512 × (i + 3), so entry 5 holds 4096.
    for (int i = 0; i < TCdxNode::InteriorCapacity(20); ++i) {
        std::string key(20, static_cast<char>('A' + i));
        node.Insert(i, key.data(), 1000000u + i, 512u * (i + 3));
    }
    EXPECT_TRUE(node.Fits(' '));
    const std::string block = Block(node, ' ');
    TCdxNode back;
    ASSERT_TRUE(back.Decode(block.data(), 20, ' ', nullptr));
    ASSERT_EQ(back.Count(), node.Count());
    EXPECT_EQ(back.Child(5), 512u * 8);
    EXPECT_EQ(back.RecNo(5), 1000005u);
    std::string key(20, 'Z');
    node.Insert(0, key.data(), 1, 1024);
    EXPECT_FALSE(node.Fits(' '));
}

// The leaf cut of a split, against trying every cut with LeafBytes: overfull
// leaves of sorted keys sharing beginnings, with record numbers that change
// the key-info width on one side of the cut only.
TEST(CdxNodeTest, BestLeafCutIsTheEvenestCutThatFits) {
    // Fixed seed: every run tries the same 300 leaves.
    std::mt19937 random(512);
    for (int round = 0; round < 300; ++round) {
        const int keyLength = 1 + static_cast<int>(random() % 60);
        const char pad = round % 2 ? ' ' : '\0';
        TCdxNode leaf(keyLength, true);
        std::vector<std::string> keys;
        const int count = 2 + static_cast<int>(random() % 160);
        for (int i = 0; i < count; ++i) {
            std::string key(static_cast<size_t>(keyLength), pad);
            const int used = static_cast<int>(random() % (keyLength + 1));
            // 'A' is twice as likely as 'B', so sorted keys share long beginnings. Bytes past
            // `used` stay pad, giving trailing pad runs of every length.
            for (int k = 0; k < used; ++k) key[static_cast<size_t>(k)] = "AAB"[random() % 3];
            keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys) {
            // About one entry in eight gets a power of two up to 2^31, which widens the record
            // bits only if it falls on that side of the cut.
            const uint32_t recNo = random() % 8 == 0 ? 1u << (random() % 32) : random() % 300;
            leaf.Insert(leaf.Count(), key.data(), recNo);
        }
        int expected = 0;
        int bestSize = INT_MAX;
        // Cuts are tried from the smallest head. The head only grows with the cut, so the loop
        // stops once the head overflows. The strict `<` keeps the earliest cut of equal size. If
        // no cut fits both halves, the expected value stays 0.
        for (int cut = 1; cut < leaf.Count(); ++cut) {
            const int head = leaf.LeafBytes(0, cut, pad);
            if (head > kCdxLeafSpace) break;
            const int tail = leaf.LeafBytes(cut, leaf.Count(), pad);
            if (tail <= kCdxLeafSpace && std::max(head, tail) < bestSize) {
                expected = cut;
                bestSize = std::max(head, tail);
            }
        }
        EXPECT_EQ(leaf.BestLeafCut(pad), expected) << "round " << round;
    }
}

TEST(CdxNodeTest, DamagedNodesAreRefused) {
    TCdxNode leaf(8, true);
    for (uint32_t r = 1; r <= 20; ++r) {
        // Keys of byte 1 through 20, each repeated 8 times, are distinct and ascending.
        std::string key(8, static_cast<char>(r));
        leaf.Insert(leaf.Count(), key.data(), r);
    }
    const std::string good = Block(leaf, '\0');
    struct Damage {
        const char* what;
        size_t at;
        unsigned char value;
    };
    const Damage damages[] = {
        {"too many entries", 2, 200},
        {"zero key-info bytes", 23, 0},
        {"nine key-info bytes", 23, 9},
        {"no record bits", 20, 0},
        {"bits beyond the bytes", 21, 12},
        {"counts beyond the key", 24 + 2, 0xFF},
        {"first key shares bytes", 24 + 2, 0x01},
    };
    // Each damage changes one byte of a good block. Decode must return false and also give a
    // non-empty reason.
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::string block = good;
        block[d.at] = static_cast<char>(d.value);
        TCdxNode node;
        std::string problem;
        EXPECT_FALSE(node.Decode(block.data(), 8, '\0', &problem));
        EXPECT_FALSE(problem.empty());
    }
    std::string interior(kCdxBlockSize, '\0');
    interior[2] = 100;  // 100 entries of 16 bytes do not fit
    TCdxNode node;
    // A null reason pointer must be accepted on the failure path as well.
    EXPECT_FALSE(node.Decode(interior.data(), 8, '\0', nullptr));
}

// Any 512 bytes either decode or are refused; nothing reads outside them.
TEST(CdxNodeTest, RandomBlocksNeverReadOutsideTheNode) {
    std::mt19937 random(7);
    // The result of Decode is ignored: the test only requires that it returns for any bytes.
    for (int i = 0; i < 20000; ++i) {
        std::string block(kCdxBlockSize, '\0');
        for (char& c : block) c = static_cast<char>(random());
        block[0] = static_cast<char>(random() % 4);
        if (i % 2) block[3] = 0;  // plausible counts
        TCdxNode node;
        // The key length varies from 1 to 240 bytes, so the same bytes are read under many
        // layouts.
        node.Decode(block.data(), 1 + static_cast<int>(random() % 240), ' ', nullptr);
    }
}

}  // namespace
