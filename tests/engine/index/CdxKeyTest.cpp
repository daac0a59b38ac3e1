/*
 * Checks how values become index key bytes. Numbers become 8-byte keys whose byte order follows
 * numeric order and which decode back exactly. Typed expression values and typed search text
 * become keys of a tag's type ('C', 'N', 'D', 'L'), padded or cut to the key length. Short search
 * keys can be compared against full keys either as a beginning or as a whole blank-padded key.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxKey.h"
#include "engine/text/DbfDate.h"

namespace {

// Returns the 8 encoded bytes as a std::string, so `<` compares them as unsigned bytes, which is
// the order the index sees.
std::string NumberKey(double v) {
    std::string key(8, '\0');
    CdxEncodeNumber(v, key.data());
    return key;
}

// Two uppercase hex digits per byte, high half first; a byte 0x80 gives "80".
std::string Hex(std::string_view bytes) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

TEST(CdxKeyTest, NumbersEncodeInNumericByteOrder) {
    const double ascending[] = {-1e300, -999.99, -1, -0.5, -0.01, 0, 0.01, 0.5, 1, 2, 1e300};
    // Only neighbouring pairs are compared; by transitivity the whole list is then in strictly
    // ascending key order.
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(NumberKey(ascending[i]), NumberKey(ascending[i + 1]))
            << ascending[i] << " < " << ascending[i + 1];
    }
    // Each encoding must decode back to exactly the same double, including the extremes of ±1e300.
    for (double v : ascending) EXPECT_EQ(CdxDecodeNumber(NumberKey(v).data()), v);
    // Zero and one have the sign bit set; negatives are inverted entirely.
    EXPECT_EQ(Hex(NumberKey(0)), "8000000000000000");
    // Negative zero must give the same key as zero; otherwise a search for 0 could miss it.
    EXPECT_EQ(Hex(NumberKey(-0.0)), "8000000000000000");
    EXPECT_EQ(Hex(NumberKey(1)), "BFF0000000000000");
    EXPECT_EQ(Hex(NumberKey(-1)), "400FFFFFFFFFFFFF");
}

TEST(CdxKeyTest, ExpressionValuesBecomeKeysOfTheTagsType) {
    std::string key;
    // Fields in order: kind, text, number, date and boolean.
    TKeyVariant text{TKeyVariant::Kind::Text, "Bolt", 0, 0, false};
    // Character keys are padded with blanks up to the key length and cut when the value is longer.
    CdxEncodeKey(text, 'C', 6, key);
    EXPECT_EQ(key, "Bolt  ");
    CdxEncodeKey(text, 'C', 3, key);
    EXPECT_EQ(key, "Bol");

    TKeyVariant yes{TKeyVariant::Kind::Boolean, "", 0, 0, true};
    CdxEncodeKey(yes, 'L', 1, key);
    EXPECT_EQ(key, "T");

    TKeyVariant date{TKeyVariant::Kind::Date, "", 0, TDbfDate::Encode(2024, 1, 15), false};
    CdxEncodeKey(date, 'D', 8, key);
    EXPECT_EQ(key, NumberKey(TDbfDate::Encode(2024, 1, 15)));
    TKeyVariant blankDate{TKeyVariant::Kind::Date, "", 0, 0, false};
    CdxEncodeKey(blankDate, 'D', 8, key);
    EXPECT_EQ(key, NumberKey(0));  // sorts before every real day

    // A default-constructed value gives an all-blank character key.
    TKeyVariant empty;
    CdxEncodeKey(empty, 'C', 4, key);
    EXPECT_EQ(key, "    ");

    TKeyVariant number{TKeyVariant::Kind::Number, "", 2.5, 0, false};
    // The value's kind must match the tag type in both directions. A number into a 'C' key and
    // text into an 'N' key both fail with the same message.
    EXPECT_EQ(ErrorOf([&] { CdxEncodeKey(number, 'C', 8, key); }),
              "Variant types mismatch for compare");
    EXPECT_EQ(ErrorOf([&] { CdxEncodeKey(text, 'N', 8, key); }),
              "Variant types mismatch for compare");
}

TEST(CdxKeyTest, SearchTextBecomesAKeyOfTheTagsType) {
    // Trailing blanks are dropped and text is cut at the key length. For 'N', leading blanks and a
    // sign are accepted and unparsable text gives the key of 0. For 'D', both digit and dotted
    // day-first forms are read, and blank text gives the zero key.
    EXPECT_EQ(CdxSearchKey("AB  ", 'C', 10), "AB");
    EXPECT_EQ(CdxSearchKey("ABCDEFGHIJKL", 'C', 10), "ABCDEFGHIJ");
    EXPECT_EQ(CdxSearchKey("", 'C', 10), "");
    EXPECT_EQ(CdxSearchKey("  -1.5 ", 'N', 8), NumberKey(-1.5));
    EXPECT_EQ(CdxSearchKey("+3", 'N', 8), NumberKey(3));
    EXPECT_EQ(CdxSearchKey("x", 'N', 8), NumberKey(0));
    const std::string day = NumberKey(TDbfDate::Encode(2024, 1, 15));
    EXPECT_EQ(CdxSearchKey("20240115", 'D', 8), day);
    EXPECT_EQ(CdxSearchKey("15.01.2024", 'D', 8), day);
    EXPECT_EQ(CdxSearchKey("        ", 'D', 8), NumberKey(0));
}

TEST(CdxKeyTest, ShortSearchKeysMatchByBeginning) {
    struct Case {
        const char* key;  // a 5-byte character key
        const char* search;
        int prefix;  // sign of CdxComparePrefix
        int full;    // sign of CdxCompareFull
    };
    // A prefix compare matches when the key begins with the search. A full compare pads the search
    // with blanks to 5 bytes first. For example, "ABC  " against "AB" gives 0 as a prefix but 1 in
    // full, because 'C' is greater than the blank in "AB   ".
    const Case cases[] = {
        {"ABC  ", "AB", 0, 1}, {"AB   ", "AB", 0, 0},    {"AA   ", "AB", -1, -1},
        {"B    ", "AB", 1, 1}, {"A    ", "AB", -1, -1},  {"ABC  ", "", 0, 1},
        {"     ", "", 0, 0},   {"ABCDE", "ABCDE", 0, 0},
    };
    // Reduces any magnitude to -1, 0 or 1, because only the sign of a compare result is specified.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.search);
        EXPECT_EQ(sign(CdxComparePrefix(c.key, c.search)), c.prefix);
        EXPECT_EQ(sign(CdxCompareFull(c.key, 5, ' ', c.search)), c.full);
    }
    // Key bytes compare unsigned: Cyrillic (OEM) after Latin.
    EXPECT_GT(CdxComparePrefix("\x80    ", "Z"), 0);
}

}  // namespace
