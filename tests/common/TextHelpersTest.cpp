// Letter case, file masks and NextToken.
#include <gtest/gtest.h>

#include "common/FileMask.h"
#include "common/NextToken.h"
#include "engine/text/TextCase.h"

namespace {

// ASCII letters and every letter Windows-1251 has, Ukrainian and Belarusian ones included, are
// upper-cased; other letters and stray bytes pass through unchanged.
TEST(TextCase, UpperCaseOfAsciiAndWindows1251Letters) {
    EXPECT_EQ(UpperCaseText("abc Хлеб ёжик їґ ў"), "ABC ХЛЕБ ЁЖИК ЇҐ Ў");
    EXPECT_EQ(UpperCaseText("ß é 中"), "ß é 中");        // no Windows-1251 upper case: unchanged
    EXPECT_EQ(UpperCaseText("a\xFF\xD0"), "A\xFF\xD0");  // stray bytes are copied
    EXPECT_TRUE(SameText("Заказ.DBF", "заказ.dbf"));
    EXPECT_FALSE(SameText("Заказ", "Заказы"));
}

// * matches any run of characters, the empty run included, and ? matches exactly one character, a
// two-byte Cyrillic letter counting as one. *.* also matches a name without a dot, and an empty
// mask does not match x.
TEST(FileMask, WildcardsIgnoringCase) {
    const struct {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"0001.dbf", "*.dbf", true},
        {"0001.DBF", "*.dbf", true},
        {"0001.dbfx", "*.dbf", false},
        {"0001.cdx", "*.dbf", false},
        {"Заказ.dbf", "заказ.*", true},
        {"readme", "*.*", true},
        {"readme", "README.*", true},
        {"a.b.c", "*.c", true},
        {"ab", "a?", true},
        {"a", "a?", false},
        {"ж1", "?1", true},
        {"abcabd", "*abd", true},
        {"", "*", true},
        {"x", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

// NextToken returns the text before the first delimiter and removes that text and the delimiter
// from text. Two delimiters in a row give an empty token, and a trailing delimiter leaves text
// empty, so the loop ends without an extra field.
TEST(NextToken, TakesFieldsOneByOne) {
    std::string text = "file.cdx;NAME;UPPER(NAME);;U;";
    std::vector<std::string> fields;
    while (!text.empty()) fields.push_back(NextToken(text, ";"));
    EXPECT_EQ(fields, (std::vector<std::string>{"file.cdx", "NAME", "UPPER(NAME)", "", "U"}));

    text = "2, 230";  // several delimiters, nothing trimmed
    EXPECT_EQ(NextToken(text, " ,"), "2");
    EXPECT_EQ(text, " 230");
    // The space right after the comma is itself a delimiter, so the token between them is empty.
    EXPECT_EQ(NextToken(text, " ,"), "");
    EXPECT_EQ(NextToken(text, " ,"), "230");
    EXPECT_EQ(text, "");
    // On empty text the result is empty.
    EXPECT_EQ(NextToken(text, " ,"), "");

    text = "один№два";  // a Cyrillic-block delimiter counts as one character
    EXPECT_EQ(NextToken(text, "№"), "один");
    EXPECT_EQ(text, "два");
    text = "abc";
    // With no delimiters, the whole text is the token.
    EXPECT_EQ(NextToken(text, ""), "abc");
    EXPECT_EQ(text, "");
}

}  // namespace
