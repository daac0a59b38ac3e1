/*
 * Checks the single-byte text conversions: UTF-8 to and from code pages 1251 and 866, the byte
 * translation between those two pages, and case mapping and collation on 1251 text. Expected
 * values are written as UTF-8 literals and converted with Utf8ToCp1251 wherever a function works
 * on 1251 bytes.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/text/AnsiText.h"
#include "engine/text/CodePages.h"
#include "engine/text/OemTranslation.h"

namespace {

// Makes byte comparisons independent of whether char is signed.
unsigned char U(char c) {
    return static_cast<unsigned char>(c);
}

TEST(CodePages, RussianTextRoundTripsThroughBothPages) {
    const std::string text = "Съешь же ещё этих мягких французских булок, Ёж! 123";
    const std::string ansi = Utf8ToCp1251(text);
    // Each of the 51 characters, Cyrillic or not, becomes one byte.
    EXPECT_EQ(ansi.size(), 51u);
    EXPECT_EQ(U(ansi[0]), 0xD1);  // С
    EXPECT_EQ(Cp1251ToUtf8(ansi), text);
    const std::string oem = Utf8ToCp866(text);
    EXPECT_EQ(U(oem[0]), 0x91);
    EXPECT_EQ(Cp866ToUtf8(oem), text);
}

TEST(CodePages, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1251("a€b"), std::string("a\x88"
                                               "b"));
    EXPECT_EQ(Utf8ToCp1251("日本"), "??");
    EXPECT_EQ(Utf8ToCp866("№"), "\xFC");
    EXPECT_EQ(Utf8ToCp866("€"), "?");
    // Malformed UTF-8 never stalls: each bad byte becomes one "?".
    EXPECT_EQ(Utf8ToCp1251(std::string("\xC3"
                                       "x\xFF",
                                       3)),
              "?x?");
}

TEST(OemTranslation, KnownPairs) {
    struct Pair {
        unsigned char ansi, oem;
    };
    const Pair pairs[] = {
        {0xC0, 0x80},  // А
        {0xE0, 0xA0},  // а
        {0xEF, 0xAF},  // п
        {0xF0, 0xE0},  // р
        {0xFF, 0xEF},  // я
        {0xA8, 0xF0},  // Ё
        {0xB8, 0xF1},  // ё
        {0xB9, 0xFC},  // №
        {'A', 'A'},   {' ', ' '}, {0x00, 0x00}, {0x1F, 0x1F},
    };
    // Each pair is checked in both directions, so the two translation tables must agree on it.
    for (const auto& p : pairs) {
        EXPECT_EQ(AnsiToOemChar(p.ansi), p.oem) << int(p.ansi);
        EXPECT_EQ(OemToAnsiChar(p.oem), p.ansi) << int(p.oem);
    }
}

TEST(OemTranslation, TablesAreInverseOneToOneMaps) {
    std::set<int> images;
    // Round-tripping all 256 bytes and finding 256 distinct images shows that each translation
    // maps bytes one to one.
    for (int c = 0; c < 256; ++c) {
        const auto o = AnsiToOemChar(static_cast<unsigned char>(c));
        images.insert(o);
        EXPECT_EQ(OemToAnsiChar(o), c);
    }
    EXPECT_EQ(images.size(), 256u);
}

TEST(OemTranslation, BufferTranslationStopsAtZeroByte) {
    char buffer[] = {char(0xC0), 0, char(0xC0)};
    // Translation stops at the first zero byte although the length is 3, so the third 0xC0 stays
    // untranslated.
    AnsiToOemBuffer(buffer, 3);
    EXPECT_EQ(U(buffer[0]), 0x80);
    EXPECT_EQ(U(buffer[2]), 0xC0);
    const std::string name = Utf8ToCp1251("Болт М8 ёлка");
    // A round trip through OEM keeps Cyrillic text, ё included.
    EXPECT_EQ(OemToAnsi(AnsiToOem(name)), name);
}

// Casing covers Ukrainian and Belarusian letters such as ґ, і, ў and є, as well as Russian and
// Latin ones.
TEST(AnsiText, CaseMappingCoversLatinAndCyrillic) {
    EXPECT_EQ(Cp1251ToUtf8(AnsiUpper(Utf8ToCp1251("bolt болт ёжик ґ і ў 1+"))),
              "BOLT БОЛТ ЁЖИК Ґ І Ў 1+");
    EXPECT_EQ(Cp1251ToUtf8(AnsiLower(Utf8ToCp1251("BOLT БОЛТ ЁЖИК Є"))), "bolt болт ёжик є");
    // Bytes that are no letters are left alone.
    for (int c : {0x00, 0x20, 0x30, 0x98, 0xA0, 0xB5, 0xB9})
        EXPECT_EQ(AnsiUpperChar(static_cast<unsigned char>(c)), c);
}

// Lowercase sorts just before uppercase of the same letter, ё falls between е and ж, and Latin
// letters come before Cyrillic.
TEST(AnsiText, CollationOrdersAlphabeticallyWithCaseBreakingTies) {
    // Each text sorts strictly before the next one.
    const char* ordered[] = {
        "",  " ", "!", "1", "9", "a", "A", "ab", "Ab", "b", "z",  "Z",
        "а", "А", "Б", "е", "Е", "ё", "Ё", "ж",  "я",  "Я", "яя",
    };
    const size_t n = sizeof(ordered) / sizeof(ordered[0]);
    for (size_t i = 0; i + 1 < n; ++i) {
        const std::string a = Utf8ToCp1251(ordered[i]);
        const std::string b = Utf8ToCp1251(ordered[i + 1]);
        EXPECT_LT(AnsiCompareStr(a, b), 0) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_GT(AnsiCompareStr(b, a), 0) << ordered[i + 1] << " > " << ordered[i];
    }
    // Letters decide before case: "Bolt" < "bolts", "аб" < "АВ".
    EXPECT_LT(AnsiCompareStr("Bolt", "bolts"), 0);
    EXPECT_LT(AnsiCompareStr(Utf8ToCp1251("аб"), Utf8ToCp1251("АВ")), 0);
    EXPECT_EQ(AnsiCompareStr("Bolt", "Bolt"), 0);
    // AnsiCompareText ignores case, so Ёж equals ёЖ.
    EXPECT_EQ(AnsiCompareText(Utf8ToCp1251("Ёж"), Utf8ToCp1251("ёЖ")), 0);
    EXPECT_LT(AnsiCompareText("zeta", Utf8ToCp1251("альфа")), 0);
}

}  // namespace
