// Seeks and key ranges on ascending and descending tags.

#include <gtest/gtest.h>

#include <set>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxTag.h"

namespace {

// A table of NAME C(10), NUM N(8,2), CLIENT N(4), ID N(4) and a file with
// the tags NAME, NAMED (descending), NUM and ARCH (STR(CLIENT,8)+STR(ID,8)).
class CdxSeekTest : public ::testing::Test {
protected:
    // Appends one record per name, in list order, so the names get record numbers 1, 2, 3 and so
    // on; the other fields keep their Blank values, with numbers at zero. The tags are built only
    // after every record is in the table.
    void Build(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            std::string record = table_.Blank();
            table_.Put(record, "NAME", name);
            table_.Append(record);
        }
        Index();
    }
    // All four tags go into the same SEEK.CDX, and the file is opened only after the last one is
    // added, so the open file sees every tag. NAMED differs from NAME only in the second flag,
    // which makes it descending.
    void Index() {
        const std::string path = folder_.File("SEEK.CDX");
        AddIndexTag(path, "NAME", "NAME", "", true, false, false, compiler_, table_);
        AddIndexTag(path, "NAMED", "NAME", "", true, true, false, compiler_, table_);
        AddIndexTag(path, "NUM", "NUM", "", true, false, false, compiler_, table_);
        AddIndexTag(path, "ARCH", "STR(CLIENT,8)+STR(ID,8)", "", true, false, false, compiler_,
                    table_);
        file_.Open(false, false, &compiler_);
    }
    // The named tag must exist in the opened file.
    TCdxTag& Tag(const char* name) { return *file_.FindTag(name); }
    // Shapes the text into a search key for this tag's key type and length, using the same
    // conversion that ExpectSeeks applies to its cases.
    static std::string Key(TCdxTag& tag, const char* text) {
        return CdxSearchKey(text, tag.KeyType(), tag.KeyLength());
    }
    // Collects record numbers from First, then Next until it returns false; when a key range is
    // set, only the records inside the range are collected.
    static std::vector<uint32_t> Walk(TCdxTag& tag) {
        std::vector<uint32_t> order;
        for (bool ok = tag.First(); ok; ok = tag.Next()) order.push_back(tag.RecNo());
        return order;
    }

    TTestTable table_{"SEEK",
                      {{"NAME", 'C', 10}, {"NUM", 'N', 8, 2}, {"CLIENT", 'N', 4}, {"ID", 'N', 4}}};
    TTestKeyCompiler compiler_{table_};
    TScratchFolder folder_;
    TCdxFile file_{folder_.File("SEEK.CDX")};
};

// One seek and its outcome: exact and nearPos go to SeekKey, found is the value SeekKey should
// return, and recNo is the record the cursor should then stand on.
struct TSeekCase {
    const char* search;
    bool exact;
    bool nearPos;
    bool found;
    uint32_t recNo;  // 0: end-of-file
};

// Runs the cases in order on the same tag. The trace names the tag, the search text and both
// flags, so a failing case can be found.
void ExpectSeeks(TCdxTag& tag, std::initializer_list<TSeekCase> cases) {
    for (const TSeekCase& c : cases) {
        SCOPED_TRACE(std::string(tag.Name()) + " '" + c.search + "' exact " +
                     std::to_string(c.exact) + " near " + std::to_string(c.nearPos));
        const std::string key = CdxSearchKey(c.search, tag.KeyType(), tag.KeyLength());
        EXPECT_EQ(tag.SeekKey(key, c.exact, c.nearPos), c.found);
        if (c.recNo == 0) {
            EXPECT_TRUE(tag.Eof());
        } else {
            // An ASSERT returns from this function, so an unexpected end-of-file stops the
            // remaining cases instead of reading RecNo there.
            ASSERT_FALSE(tag.Eof());
            EXPECT_EQ(tag.RecNo(), c.recNo);
        }
    }
}

// Records are AA(1), ABC(2), B(3) and AB(4), so ascending order is AA, AB, ABC, B and descending
// order is B, ABC, AB, AA.
TEST_F(CdxSeekTest, ExactNearAndPartialOnAscendingAndDescendingTags) {
    Build({"AA", "ABC", "B", "AB"});
    // A non-exact "AB" finds AB(4), the first key that begins with it. An exact "ABZ" fails to
    // end-of-file, but with nearPos it stands on B(3), the next greater key. "C" is past every
    // key, so the seek ends at end-of-file. An empty search matches the first key, AA. "AB  "
    // equals the blank-padded AB key.
    ExpectSeeks(Tag("NAME"), {
                                 {"AB", false, false, true, 4},
                                 {"ABC", true, false, true, 2},
                                 {"ABZ", true, false, false, 0},
                                 {"ABZ", true, true, false, 3},
                                 {"A", true, true, false, 1},
                                 {"C", false, true, false, 0},
                                 {"", false, false, true, 1},
                                 {"AB  ", true, false, true, 4},
                             });
    // Walked backwards, the longest key beginning with the search text comes
    // first; an exact seek still finds the equal key.
    ExpectSeeks(Tag("NAMED"), {
                                  {"AB", false, false, true, 2},
                                  {"AB", true, false, true, 4},
                                  {"ABZ", true, true, false, 2},
                                  {"A", false, false, true, 2},
                                  {"C", false, true, false, 3},
                                  {"0", false, true, false, 0},
                              });
}

// A search key longer than the tag's keys is cut to the key length.
TEST_F(CdxSeekTest, LongSearchKeysAreCut) {
    // "ABCDEFGHIJ" fills all ten characters of NAME.
    Build({"ABCDEFGHIJ", "B"});
    TCdxTag& tag = Tag("NAME");
    // The raw 20-character text, cut to 10 characters, equals record 1's key, so the exact seek
    // succeeds.
    EXPECT_TRUE(tag.SeekKey("ABCDEFGHIJKLMNOPQRST", true, false));
    EXPECT_EQ(tag.RecNo(), 1u);
    // Both bounds are cut to ABCDEFGHIJ, so the range holds only record 1; B(2) lies above it.
    tag.SetKeyRange("ABCDEFGHIJXXXXXXXXXXXX", "ABCDEFGHIJYYYYYYYYYYYY", false);
    EXPECT_EQ(Walk(tag), (std::vector<uint32_t>{1}));
}

// No key equals "AB". The non-exact seek finds ABC(2) because it begins with AB. The exact seek
// fails to end-of-file, while exact with nearPos stands on ABC, the next greater key.
TEST_F(CdxSeekTest, SeekingWithoutAnExactMatchOfTheExampleKeys) {
    Build({"AA", "ABC", "B"});
    ExpectSeeks(Tag("NAME"), {
                                 {"AB", false, false, true, 2},
                                 {"AB", true, false, false, 0},
                                 {"AB", true, true, false, 2},
                             });
}

// Records 1 to 4 hold -5, 0, 2.5 and 10, and keys compare by value. So "-0" equals 0, a near "1"
// lands on 2.5 (record 3), a near "-10" lands on -5 (record 1), "11" is past every key and gives
// end-of-file, and "2.50" equals 2.5.
TEST_F(CdxSeekTest, NumericSeeks) {
    for (const char* number : {"-5", "0", "2.5", "10"}) {
        std::string record = table_.Blank();
        table_.Put(record, "NUM", number);
        table_.Append(record);
    }
    Index();
    ExpectSeeks(Tag("NUM"), {
                                {"0", true, false, true, 2},
                                {"-0", true, false, true, 2},
                                {"1", false, true, false, 3},
                                {"-10", false, true, false, 1},
                                {"11", false, true, false, 0},
                                {"2.50", true, false, true, 3},
                            });
}

// Records are AA(1), AB(2), AB(3) and AC(4); SeekKey passes over any key whose record the filter
// rejects. With 2 hidden, record 3 is found. With 2 and 3 hidden, no AB is visible: the exact seek
// fails to end-of-file, nearPos moves on to AC(4), and hiding 4 as well leaves nothing at or after
// AB.
TEST_F(CdxSeekTest, SeekSkipsRecordsTheCallerHides) {
    Build({"AA", "AB", "AB", "AC"});
    TCdxTag& tag = Tag("NAME");
    // The set is captured by value, so the predicate keeps its own copy after the temporary set is
    // gone.
    const auto hide = [](std::set<uint32_t> hidden) {
        return [hidden](uint32_t recNo) { return !hidden.count(recNo); };
    };
    EXPECT_TRUE(tag.SeekKey("AB", true, false, hide({2})));
    EXPECT_EQ(tag.RecNo(), 3u);
    EXPECT_FALSE(tag.SeekKey("AB", true, false, hide({2, 3})));
    EXPECT_TRUE(tag.Eof());
    EXPECT_FALSE(tag.SeekKey("AB", true, true, hide({2, 3})));
    EXPECT_EQ(tag.RecNo(), 4u);
    EXPECT_FALSE(tag.SeekKey("AB", false, true, hide({2, 3, 4})));
    EXPECT_TRUE(tag.Eof());
}

// One client's archive lines: a range over the first of two eight-character
// numbers.
TEST_F(CdxSeekTest, KeyRangesWithPrefixBounds) {
    // The (CLIENT, ID) pairs become records 1 to 6. STR right-aligns each number in 8 characters,
    // and a blank sorts before a digit, so the key order is client 4, then 5/1, 5/2 and 5/10, then
    // 6/1, then 55/1. The range below therefore holds records 1, 2 and 5. 6/1 lies above the
    // blank-padded high bound "       6", and "      55" sorts after both bounds.
    const int rows[][2] = {{5, 1}, {5, 2}, {6, 1}, {4, 9}, {5, 10}, {55, 1}};
    for (const auto& row : rows) {
        std::string record = table_.Blank();
        table_.Put(record, "CLIENT", std::to_string(row[0]));
        table_.Put(record, "ID", std::to_string(row[1]));
        table_.Append(record);
    }
    Index();
    TCdxTag& tag = Tag("ARCH");
    tag.SetKeyRange(Key(tag, "       5"), Key(tag, "       6"), false);
    ASSERT_FALSE(tag.Eof());
    EXPECT_EQ(tag.RecNo(), 1u);  // setting a range goes to its first key
    EXPECT_EQ(Walk(tag), (std::vector<uint32_t>{1, 2, 5}));
    std::vector<uint32_t> backwards;
    for (bool ok = tag.Last(); ok; ok = tag.Prior()) backwards.push_back(tag.RecNo());
    EXPECT_EQ(backwards, (std::vector<uint32_t>{5, 2, 1}));
    // Prior from the first key in the range leaves the cursor at beginning-of-file, not on client
    // 4's key.
    EXPECT_TRUE(tag.Bof());
    EXPECT_TRUE(tag.Next());  // from beginning-of-file to the first key in range
    EXPECT_EQ(tag.RecNo(), 1u);

    // Seeks stay inside the range.
    EXPECT_FALSE(tag.SeekKey(Key(tag, "       6"), false, true));
    // Nothing in the range lies at or after client 6, so even a near seek ends at end-of-file.
    EXPECT_TRUE(tag.Eof());
    EXPECT_FALSE(tag.SeekKey(Key(tag, "       4"), false, true));
    // Client 4 lies below the range, so the near seek stops on the range's first key but still
    // reports no match.
    EXPECT_EQ(tag.RecNo(), 1u);
    EXPECT_TRUE(tag.SeekKey(Key(tag, "       5       2"), true, false));
    EXPECT_EQ(tag.RecNo(), 2u);

    // The same text as both bounds: the high bound holds only the equal key,
    // unless it matches by beginning (master/detail links).
    tag.SetKeyRange(Key(tag, "       5"), Key(tag, "       5"), false);
    // No key equals the blank-padded "       5", so the range is empty and the cursor is at
    // end-of-file.
    EXPECT_TRUE(tag.Eof());
    tag.SetKeyRange(Key(tag, "       5"), Key(tag, "       5"), true);
    // With the last flag true, the high bound matches every key that begins with it, which is all
    // three client-5 keys.
    EXPECT_EQ(Walk(tag), (std::vector<uint32_t>{1, 2, 5}));

    // Empty bounds clear the range, so the walk covers all six records again.
    tag.SetKeyRange("", "", false);
    EXPECT_FALSE(tag.HasKeyRange());
    EXPECT_EQ(Walk(tag).size(), 6u);
}

// In a descending tag the range runs from the low bound down to the high
// bound, in tag order.
TEST_F(CdxSeekTest, KeyRangeOnADescendingTag) {
    // Records are A(1), B(2), C(3), D(4) and BB(5), so descending order is D, C, BB, B, A. From C
    // down to B gives C, BB and B. Prefix matching adds nothing, because no key below B begins
    // with B. From BB down to A gives BB, B and A.
    Build({"A", "B", "C", "D", "BB"});
    TCdxTag& tag = Tag("NAMED");
    tag.SetKeyRange("C", "B", false);
    EXPECT_EQ(Walk(tag), (std::vector<uint32_t>{3, 5, 2}));
    tag.SetKeyRange("C", "B", true);
    EXPECT_EQ(Walk(tag), (std::vector<uint32_t>{3, 5, 2}));
    tag.SetKeyRange("BB", "A", false);
    EXPECT_EQ(Walk(tag), (std::vector<uint32_t>{5, 2, 1}));
}

}  // namespace
