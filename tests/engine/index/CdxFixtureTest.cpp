// Index files written by an independent implementation: every tag must come
// out in exactly the order that implementation reads back, and tags we build
// over the same tables must come out in that order too.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxTag.h"

namespace {

// Reads .cdx fixtures from the test data, together with their .dbf tables and a .tags manifest,
// and compares every tag with what the manifest records: expressions, flags, key type and length,
// key count, and record order in both directions. LoadManifest fills one TManifestTag per tag
// block, and Forward and Backward list record numbers by walking a tag. The same manifest then
// drives AddIndexTag to rebuild each tag from its table, so built tags can be compared with the
// fixture's. Each test runs once per fixture named in INSTANTIATE_TEST_SUITE_P.
struct TManifestTag {
    std::string name;
    std::string key;
    std::string forExpression;
    bool unique = false;
    bool descending = false;
    char type = 'C';
    int length = 0;
    size_t count = 0;
    std::vector<uint32_t> order;
};

// Each line splits into a word and the rest after the first space. A tag line starts a new entry
// and later lines fill the last one; lines from keys up to end are skipped, and unknown words are
// ignored.
std::vector<TManifestTag> LoadManifest(const std::string& fixture) {
    std::ifstream in(TestDataPath("cdx/" + fixture + ".tags"));
    std::vector<TManifestTag> tags;
    std::string line;
    bool inKeys = false;
    while (std::getline(in, line)) {
        if (line == "end") {
            inKeys = false;
            continue;
        }
        if (inKeys) continue;
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        // A line with no space gives the whole line as the word and an empty rest.
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "tag") {
            tags.emplace_back();
            tags.back().name = rest;
        } else if (word == "key") {
            tags.back().key = rest;
        } else if (word == "for") {
            tags.back().forExpression = rest;
        } else if (word == "unique") {
            // Only the text 1 sets the flag; anything else leaves it false.
            tags.back().unique = rest == "1";
        } else if (word == "descending") {
            tags.back().descending = rest == "1";
        } else if (word == "type") {
            tags.back().type = rest[0];
        } else if (word == "length") {
            tags.back().length = std::stoi(rest);
        } else if (word == "count") {
            tags.back().count = std::stoul(rest);
        } else if (word == "order") {
            // The order line lists record numbers separated by blanks, and reading stops at the
            // first token that is not a number.
            std::istringstream numbers(rest);
            for (uint32_t r; numbers >> r;) tags.back().order.push_back(r);
        } else if (word == "keys") {
            inKeys = true;
        }
    }
    return tags;
}

std::vector<uint32_t> Forward(TCdxTag& tag) {
    std::vector<uint32_t> order;
    for (bool ok = tag.First(); ok; ok = tag.Next()) order.push_back(tag.RecNo());
    return order;
}

// Walks with Last then Prior; for a sound tag this is Forward reversed.
std::vector<uint32_t> Backward(TCdxTag& tag) {
    std::vector<uint32_t> order;
    for (bool ok = tag.Last(); ok; ok = tag.Prior()) order.push_back(tag.RecNo());
    return order;
}

class CdxFixtureTest : public ::testing::TestWithParam<const char*> {
protected:
    std::string Fixture() const { return GetParam(); }
};

TEST_P(CdxFixtureTest, ReadsEveryTagInTheWritersOrder) {
    TTestTable table = TTestTable::Load(TestDataPath("dbf/" + Fixture() + ".dbf"));
    // Folding is off so that the compiled keys match the writer's and orders can be compared
    // exactly, unlike in the last test.
    TTestKeyCompiler compiler(table, /*foldYo=*/false);
    const std::vector<TManifestTag> manifest = LoadManifest(Fixture());
    ASSERT_FALSE(manifest.empty());
    TCdxFile file(TestDataPath("cdx/" + Fixture() + ".cdx").string());
    file.Open(true, false, &compiler);
    // The manifest has one entry per tag, so the counts must agree.
    EXPECT_EQ(file.TagCount(), static_cast<int>(manifest.size()));
    for (const auto& expected : manifest) {
        SCOPED_TRACE(expected.name);
        TCdxTag* tag = file.FindTag(expected.name);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->KeyExpression(), expected.key);
        EXPECT_EQ(tag->ForExpression(), expected.forExpression);
        EXPECT_EQ(tag->Unique(), expected.unique);
        EXPECT_EQ(tag->Descending(), expected.descending);
        EXPECT_EQ(tag->KeyType(), expected.type);
        EXPECT_EQ(tag->KeyLength(), expected.length);
        EXPECT_EQ(tag->KeyCount(), expected.count);
        EXPECT_EQ(Forward(*tag), expected.order);
        std::vector<uint32_t> reversed(expected.order.rbegin(), expected.order.rend());
        // Walking back must give the manifest order reversed.
        EXPECT_EQ(Backward(*tag), reversed);
        EXPECT_EQ(CheckCdxTag(*tag, &table), std::vector<std::string>{});
    }
    // After the named tags, the structural tag is checked too, with no table.
    EXPECT_EQ(CheckCdxTag(file.StructuralTag(), nullptr), std::vector<std::string>{});
}

TEST_P(CdxFixtureTest, TagsWeBuildComeOutInTheSameOrder) {
    TTestTable table = TTestTable::Load(TestDataPath("dbf/" + Fixture() + ".dbf"));
    TTestKeyCompiler compiler(table, /*foldYo=*/false);
    const std::vector<TManifestTag> manifest = LoadManifest(Fixture());
    TScratchFolder folder;
    const std::string path = folder.File("BUILT.CDX");
    for (const auto& tag : manifest) {
        // The manifest's unique flag is negated because AddIndexTag's first flag is true for a
        // non-unique tag.
        AddIndexTag(path, tag.name, tag.key, tag.forExpression, !tag.unique, tag.descending, false,
                    compiler, table);
    }
    TCdxFile file(path);
    file.Open(false, false, &compiler);
    ASSERT_EQ(file.TagCount(), static_cast<int>(manifest.size()));
    for (const auto& expected : manifest) {
        SCOPED_TRACE(expected.name);
        TCdxTag* tag = file.FindTag(expected.name);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->Descending(), expected.descending);
        EXPECT_EQ(tag->Unique(), expected.unique);
        EXPECT_EQ(tag->KeyLength(), expected.length);
        // The same keys are built over the same table, so the order must match the writer's
        // exactly.
        EXPECT_EQ(Forward(*tag), expected.order);
        EXPECT_EQ(CheckCdxTag(*tag, &table), std::vector<std::string>{});
    }
}

// With our own UPPER (which folds 'ё') keys differ from the fixture's, so
// the orders may differ where 'ё' matters; the tag must still hold exactly
// the table's keys in key order.
TEST_P(CdxFixtureTest, TagsBuiltWithOurUpperMatchTheTable) {
    TTestTable table = TTestTable::Load(TestDataPath("dbf/" + Fixture() + ".dbf"));
    // The default compiler folds, so only the checker's agreement with the table is tested here,
    // not the manifest order.
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    const std::string path = folder.File("OURS.CDX");
    for (const auto& tag : LoadManifest(Fixture())) {
        AddIndexTag(path, tag.name, tag.key, tag.forExpression, !tag.unique, tag.descending, false,
                    compiler, table);
    }
    TCdxFile file(path);
    file.Open(false, false, &compiler);
    for (int i = 0; i < file.TagCount(); ++i) {
        SCOPED_TRACE(file.Tag(i).Name());
        EXPECT_EQ(CheckCdxTag(file.Tag(i), &table), std::vector<std::string>{});
    }
}

// Each test runs once for each of these three fixtures.
INSTANTIATE_TEST_SUITE_P(Fixtures, CdxFixtureTest,
                         ::testing::Values("price_small", "price_medium", "memo"));

}  // namespace
