// Damaged index files: invalid headers raise "Index file %s is corrupted";
// damaged nodes raise it while walking or show up in the checker. Nothing
// crashes, reads outside a node or walks forever.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxNode.h"
#include "engine/index/CdxTag.h"
#include "engine/base/Exception.h"

namespace fs = std::filesystem;

namespace {

// Copies fixture index files into a scratch folder, damages their bytes in targeted or random
// ways, and checks how TCdxFile reacts. ReadFile, WriteFile, Put32 and Put16 read and patch raw
// bytes. WalkEverything then opens the damaged file, runs CheckCdxTag over every tag, and walks
// each tag forward, backward, by seek and by count, catching EDbfError. Header damage must make
// Open itself fail, while node damage must show up either as the corrupted error or as checker
// findings. A step cap turns any link cycle into a test failure instead of a hang.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter damaged copy replaces the whole previous file and not just its
// start.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes the least significant byte first, so 0x0400 at offset 0 becomes 00 04 00 00.
void Put32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Also writes the least significant byte first; the damages below use it for the 16-bit key length
// at offset 12.
void Put16(std::string& bytes, size_t at, uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

// What walking a damaged file came to.
struct TWalk {
    // Set only once Open returns, so false means the header itself was refused.
    bool opened = false;
    std::string error;                // the EDbfError raised, if any
    std::vector<std::string> checks;  // the checker's findings over all tags
};

// Opens the file and walks every tag both ways, seeks, counts and checks.
TWalk WalkEverything(const std::string& path) {
    TWalk result;
    try {
        TCdxFile file(path);
        file.Open(true, false, nullptr);
        result.opened = true;
        // The structural tag is checked and walked along with the named tags.
        std::vector<TCdxTag*> tags{&file.StructuralTag()};
        for (int i = 0; i < file.TagCount(); ++i) tags.push_back(&file.Tag(i));
        for (TCdxTag* tag : tags) {
            // Checks run before the walks, so their findings are recorded even when a walk later
            // throws.
            for (const auto& problem : CheckCdxTag(*tag, nullptr)) result.checks.push_back(problem);
        }
        for (TCdxTag* tag : tags) {
            size_t steps = 0;
            for (bool ok = tag->First(); ok; ok = tag->Next()) {
                // Past a million steps the walk is taken as endless, and the test fails instead of
                // hanging.
                if (++steps > 1000000) {
                    ADD_FAILURE() << "endless walk in " << path;
                    return result;
                }
            }
            steps = 0;
            for (bool ok = tag->Last(); ok; ok = tag->Prior()) {
                if (++steps > 1000000) {
                    ADD_FAILURE() << "endless walk back in " << path;
                    return result;
                }
            }
            // The results of the seek and the count are not checked; only whether they throw
            // matters.
            tag->SeekKey("M", false, true);
            tag->KeyCount();
        }
    } catch (const EDbfError& e) {
        // An exception from open, check or walk ends all work on the file, and only its message is
        // kept.
        result.error = e.what();
    }
    return result;
}

class CdxDamageTest : public ::testing::Test {
protected:
    // Copies the named fixture from cdx/ into the scratch folder and returns the copy's path as a
    // string.
    std::string Copy(const std::string& fixture) {
        return CopyTestData("cdx/" + fixture + ".cdx", folder_.Path()).string();
    }
    // The exact message expected for every kind of damage, built from the same path that the file
    // was given.
    std::string Corrupted(const std::string& path) {
        return "Index file " + path + " is corrupted";
    }
    // The leaves of a tag, left to right.
    static std::vector<uint32_t> Leaves(TCdxTag& tag) {
        TCdxNode node;
        uint32_t offset = tag.Root();
        TCdxFile& file = tag.File();
        // Descends through each first child until it reaches a leaf, reading nodes with the tag's
        // own key length and pad.
        for (file.ReadNode(offset, tag.KeyLength(), tag.Pad(), node); !node.IsLeaf();
             file.ReadNode(offset, tag.KeyLength(), tag.Pad(), node)) {
            offset = node.Child(0);
        }
        std::vector<uint32_t> leaves;
        // Then follows right links, the same links that the cycle test later corrupts.
        while (offset != kCdxNoNode) {
            leaves.push_back(offset);
            file.ReadNode(offset, tag.KeyLength(), tag.Pad(), node);
            offset = node.right;
        }
        return leaves;
    }

    TScratchFolder folder_;
};

TEST_F(CdxDamageTest, InvalidHeadersAreReportedAsCorrupted) {
    const std::string path = Copy("price_small");
    const std::string good = ReadFile(path);
    // price_small.cdx: the NAME tag's header is at 1536.
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
    };
    const Damage damages[] = {
        {"structural root 0", [](std::string& b) { Put32(b, 0, 0); }},
        {"structural root not block aligned", [](std::string& b) { Put32(b, 0, 1000); }},
        {"structural root past the end",
         [](std::string& b) { Put32(b, 0, static_cast<uint32_t>(b.size())); }},
        {"structural key length 241", [](std::string& b) { Put16(b, 12, 241); }},
        {"tag root 0", [](std::string& b) { Put32(b, 1536, 0); }},
        {"tag root past the end", [](std::string& b) { Put32(b, 1536, 0x7FFFFE00); }},
        {"tag key length 241", [](std::string& b) { Put16(b, 1536 + 12, 241); }},
        {"tag key length 0", [](std::string& b) { Put16(b, 1536 + 12, 0); }},
        {"shorter than a structural tag", [](std::string& b) { b.resize(1200); }},
        {"empty file", [](std::string& b) { b.clear(); }},
    };
    // Each damage starts again from the good bytes, so only one fault is present at a time.
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::string bytes = good;
        damage.apply(bytes);
        WriteFile(path, bytes);
        TCdxFile file(path);
        // Every damaged header must make Open fail with the same message and leave the file
        // closed.
        EXPECT_EQ(ErrorOf([&] { file.Open(true, false, nullptr); }), Corrupted(path));
        EXPECT_FALSE(file.IsOpen());
    }
    // Writing the good bytes back shows that the fixture itself walks without error.
    WriteFile(path, good);
    EXPECT_EQ(WalkEverything(path).error, "");
}

TEST_F(CdxDamageTest, TruncatedFilesNeverCrash) {
    for (const char* fixture : {"price_small", "price_medium"}) {
        const std::string path = Copy(fixture);
        const std::string good = ReadFile(path);
        std::vector<size_t> sizes;
        // Cut points fall every 512 bytes, or every 7 * 512 = 3584 bytes for files over 20000
        // bytes. Each point is also tried 100 bytes later so the cut lands inside a block.
        for (size_t size = 0; size<good.size(); size += good.size()> 20000 ? 7 * 512 : 512) {
            sizes.push_back(size);
            sizes.push_back(size + 100);
        }
        for (size_t size : sizes) {
            // The +100 points can pass the end of the file, so only real truncations are tested.
            if (size >= good.size()) continue;
            SCOPED_TRACE(std::string(fixture) + " cut to " + std::to_string(size));
            WriteFile(path, good.substr(0, size));
            const TWalk walk = WalkEverything(path);
            // Below 1536 bytes the structural header and root do not both survive, so Open itself
            // must fail.
            if (size < 1536) {
                EXPECT_EQ(walk.error, Corrupted(path));
            }
            // A cut file loses nodes: something must notice.
            if (walk.opened) {
                // Any cut removes nodes, so when Open succeeds, the walk error or the checker must
                // still show the damage.
                EXPECT_TRUE(!walk.error.empty() || !walk.checks.empty());
            }
        }
    }
}

TEST_F(CdxDamageTest, GarbageLeafIsNoticed) {
    const std::string path = Copy("price_medium");
    const std::string good = ReadFile(path);
    std::vector<uint32_t> leaves;
    {
        TCdxFile file(path);
        file.Open(true, false, nullptr);
        leaves = Leaves(*file.FindTag("NAME"));
    }
    ASSERT_GT(leaves.size(), 100u);
    // A fixed seed keeps the chosen leaves and garbage the same on every run.
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        std::string bytes = good;
        const uint32_t leaf = leaves[random() % leaves.size()];
        // Overwrites all 512 bytes of the chosen leaf with random values.
        for (size_t i = 0; i < 512; ++i) bytes[leaf + i] = static_cast<char>(random());
        if (round % 2) Put16(bytes, leaf, 2);  // keep it looking like a leaf
        WriteFile(path, bytes);
        const TWalk walk = WalkEverything(path);
        EXPECT_TRUE(walk.opened);
        // Open still succeeds because only a leaf changed, so the damage must show up in walking
        // or checking.
        EXPECT_TRUE(!walk.error.empty() || !walk.checks.empty()) << "round " << round;
    }
}

TEST_F(CdxDamageTest, SiblingCyclesAndTreeCyclesEndTheWalk) {
    const std::string path = Copy("price_medium");
    const std::string good = ReadFile(path);
    std::vector<uint32_t> leaves;
    uint32_t root;
    {
        TCdxFile file(path);
        file.Open(true, false, nullptr);
        leaves = Leaves(*file.FindTag("NAME"));
        root = file.FindTag("NAME")->Root();
    }
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
    };
    const Damage damages[] = {
        {"right link back to the first leaf",
         [&](std::string& b) { Put32(b, leaves[50] + 8, leaves[0]); }},
        {"leaf linked to itself both ways",
         [&](std::string& b) {
             // Points the leaf's link at offset 4 and its link at offset 8 back at the leaf
             // itself.
             Put32(b, leaves[50] + 4, leaves[50]);
             Put32(b, leaves[50] + 8, leaves[50]);
         }},
        {"left link forward", [&](std::string& b) { Put32(b, leaves[50] + 4, leaves[80]); }},
        {"last child of the root is the root",
         [&](std::string& b) {
             // The root's entry count is read as the single byte at offset 2.
             const uint16_t count = static_cast<uint8_t>(b[root + 2]);
             // Each entry takes 100 key bytes plus 8 more; with a count of 3, the last entry
             // starts at root + 12 + 216.
             const size_t entry = root + 12 + (count - 1) * (100 + 8);
             for (int i = 0; i < 4; ++i) {
                 // Writes the root's own offset, most significant byte first, into the entry's
                 // last four bytes, so the last child becomes the root.
                 b[entry + 100 + 4 + i] = static_cast<char>((root >> (8 * (3 - i))) & 0xFF);
             }
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::string bytes = good;
        damage.apply(bytes);
        WriteFile(path, bytes);
        const TWalk walk = WalkEverything(path);
        EXPECT_TRUE(walk.opened);
        // Every cycle must show up both as a checker finding and as the corrupted error from a
        // walk.
        EXPECT_FALSE(walk.checks.empty());
        EXPECT_EQ(walk.error, Corrupted(path));
    }
}

// Random damage anywhere: only the corrupted error, never a crash.
TEST_F(CdxDamageTest, RandomByteDamage) {
    const std::string path = Copy("price_small");
    const std::string good = ReadFile(path);
    // A fixed seed makes the 400 rounds the same on every run.
    std::mt19937 random(3);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        // Changes one to eight random bytes, which may land anywhere, headers included.
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            bytes[random() % bytes.size()] = static_cast<char>(random());
        }
        WriteFile(path, bytes);
        const TWalk walk = WalkEverything(path);
        // Damage may go unnoticed, but whenever an error is raised it must be the corrupted error.
        if (!walk.error.empty()) {
            EXPECT_EQ(walk.error, Corrupted(path)) << "round " << round;
        }
    }
}

}  // namespace
