// Reading quick-order lists: lines into code and quantity, quantities into
// numbers, file bytes into text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/QuickOrderList.h"

namespace {

// Tests how quick-order lists are read from raw text and file bytes. ParseQuickOrderText splits
// text into entries, each with a code, a quantity text and its source line number.
// ReadQuickQuantity turns quantity text into a value or a refusal reason. DecodeListText and
// LooksLikeText work on file bytes before any parsing. TLineCase pairs one input line with the
// code and quantity it should give.
struct TLineCase {
    const char* text;
    const char* code;
    const char* quantity;
};

// Each case is a single line, so it yields exactly one entry. The quantity is taken from the last
// cell, and everything before it becomes the code, which is why "AB 123 7" keeps its blank.
TEST(QuickOrderList, SplitsOneLineByItsSeparator) {
    const TLineCase cases[] = {
        {"00012 5", "00012", "5"},
        {"00012\t5", "00012", "5"},
        {"00012;5", "00012", "5"},
        {"00012,5", "00012", "5"},
        {"  00012   5  ", "00012", "5"},
        {"00012\t\t5\t", "00012", "5"},                    // empty cells
        {"00012\tБолт М6\t5", "00012", "5"},               // a name column between
        {"00012;Болт М6;5", "00012", "5"},
        {"AB 123 7", "AB 123", "7"},                       // an article with a blank
        {"A1 2,5", "A1", "2,5"},                           // decimal comma after a blank
        {"A1,2,5", "A1", "2,5"},                           // decimal comma after a comma
        {"A1, 5", "A1", "5"},
        {"\"A;1\";5", "A;1", "5"},                         // quoted field keeps its separator
        {"\"A1\",\"2,5\"", "A1", "2,5"},                   // CSV with quotes
        {"\"A 1\" 5", "A 1", "5"},
        {"00012", "00012", ""},                            // no quantity
        {"00012\xC2\xA0" "5", "00012", "5"},               // no-break space
        {"00012;-3", "00012", "-3"},
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A first line of digits is never a title.
        const auto entries = ParseQuickOrderText(c.text);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].code, c.code);
        EXPECT_EQ(entries[0].quantity, c.quantity);
        EXPECT_EQ(entries[0].line, 1);
    }
}

TEST(QuickOrderList, LinesKeepTheirNumbersAndSkipTitleAndEmptyLines) {
    const auto entries =
        ParseQuickOrderText("Код;Количество\r\n12;1\r\n\r\n  \n13;2\r14;3\n15");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].line, 2);
    EXPECT_EQ(entries[0].code, "12");
    EXPECT_EQ(entries[1].line, 5);
    EXPECT_EQ(entries[2].line, 6);
    EXPECT_EQ(entries[2].code, "14");
    EXPECT_EQ(entries[3].line, 7);
    EXPECT_EQ(entries[3].quantity, "");
}

TEST(QuickOrderList, OnlyTheFirstLineCanBeATitle) {
    const auto entries = ParseQuickOrderText("12;1\nКод;Количество");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].code, "Код");
    EXPECT_EQ(entries[1].quantity, "Количество");
    // A first line without a quantity is a code, not a title.
    EXPECT_EQ(ParseQuickOrderText("12\n13;1").size(), 2u);
    // Nor is a first line whose code has digits.
    EXPECT_EQ(ParseQuickOrderText("12;abc\n13;1").size(), 2u);
}

TEST(QuickOrderList, ReadsQuantities) {
    struct TCase {
        const char* text;
        int64_t value;
        std::string_view reason;
    };
    // Refused quantities give 0, except too-large ones, which keep 1000000 even when the text
    // overflows int64. "12,0", "12.000" and grouped "1 000" are accepted as whole numbers.
    const TCase cases[] = {
        {"5", 5, ""},
        {" 007 ", 7, ""},
        {"+5", 5, ""},
        {"12,0", 12, ""},
        {"12.000", 12, ""},
        {"1 000", 1000, ""},
        {"0", 0, ""},
        {"-0", 0, ""},
        {"999999", 999999, ""},
        {"1000000", 1000000, kReasonTooLarge},
        {"99999999999999999999999", 1000000, kReasonTooLarge},
        {"2,5", 0, kReasonFraction},
        {"-3", 0, kReasonNegative},
        {"-2,5", 0, kReasonNegative},
        {"", 0, kReasonNotANumber},
        {"abc", 0, kReasonNotANumber},
        {"5шт", 0, kReasonNotANumber},
        {"1e3", 0, kReasonNotANumber},
        {"12,", 0, kReasonNotANumber},
        {",5", 0, kReasonNotANumber},
        {"1,2,3", 0, kReasonNotANumber},
        {"--5", 0, kReasonNotANumber},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TQuickQuantity q = ReadQuickQuantity(c.text);
        EXPECT_EQ(q.reason, c.reason);
        EXPECT_EQ(q.value, c.value);
    }
    // The box size is written into the message.
    EXPECT_EQ(ReasonNotBoxMultiple(12), "не кратно упаковке 12");
}

TEST(QuickOrderList, GarbageIsBoundedAndShowable) {
    std::string garbage;
    // 7919 is odd, so every run of 256 steps yields all 256 byte values, control bytes included.
    for (int i = 0; i < 70000; ++i) garbage += static_cast<char>((i * 7919) % 256);
    const auto entries = ParseQuickOrderText(garbage);
    for (const TQuickOrderEntry& e : entries) {
        EXPECT_LE(e.code.size(), kQuickOrderFieldLimit);
        EXPECT_LE(e.quantity.size(), kQuickOrderFieldLimit);
        for (char c : e.code) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t');
    }
    // A long code is cut on a character boundary.
    std::string longCode;
    // "Ж" is two bytes in UTF-8, so 200 copies make 400 bytes. The expected code is the first
    // kQuickOrderFieldLimit bytes.
    for (int i = 0; i < 200; ++i) longCode += "Ж";
    const auto cut = ParseQuickOrderText(longCode + " 5");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].code, std::string(longCode, 0, kQuickOrderFieldLimit));
    // The length 5 is given explicitly so the embedded zero byte stays in the string. Each
    // unprintable byte becomes "?".
    EXPECT_EQ(ShowableText(std::string("a\0b\x01\xFF", 5)), "a?b??");
}

TEST(QuickOrderList, DecodesFileText) {
    EXPECT_EQ(DecodeListText("\xEF\xBB\xBF" "12;Болт"), "12;Болт");
    EXPECT_EQ(DecodeListText("12;\xC1\xEE\xEB\xF2"), "12;Болт");  // Windows-1251
    // A UTF-16 mark switches to two-byte units. The explicit lengths keep the zero bytes.
    EXPECT_EQ(DecodeListText(std::string("\xFF\xFE" "1\0" "2\0\x11\x04", 8)), "12Б");
    EXPECT_EQ(DecodeListText(std::string("\xFE\xFF\0" "1\0" "2", 6)), "12");
    EXPECT_TRUE(LooksLikeText("12;5\r\n13\t6\n"));
    EXPECT_TRUE(LooksLikeText(std::string("\xFF\xFE" "1\0", 4)));
    // Zero bytes without a UTF-16 mark, or long runs of control bytes, mean the file is not text.
    EXPECT_FALSE(LooksLikeText(std::string("PK\x03\x04\0\0", 6)));
    EXPECT_FALSE(LooksLikeText(std::string(50, '\x01')));
}

}  // namespace
