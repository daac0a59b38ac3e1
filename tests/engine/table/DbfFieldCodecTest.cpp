/*
 * Tests the field codec one field at a time, each inside a small record buffer built by OneField.
 * For each field type the tests check the exact bytes a put leaves, the value a get reads back,
 * and the error text when a value or type is refused. The table name passed to the getters shows
 * up only in their error messages, as in "PRICE->ORDER".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/table/DbfTestSupport.h"
#include "engine/text/DbfDate.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/text/DbfText.h"

namespace {

// One field at position 1 of a record buffer.
struct OneField {
    // The field sits at position 1, so byte 0 of the buffer stays outside it and the field's bytes
    // start one in.
    TDbfField field;
    std::string record;
    OneField(const char* name, char type, int width, int decimals = 0) {
        field.name = name;
        field.type = type;
        field.width = width;
        field.decimals = decimals;
        field.position = 1;
        // The buffer is width + 1 bytes of blanks, so an untouched field reads as all blanks.
        record.assign(static_cast<size_t>(width) + 1, ' ');
    }
    // Overwrites the field's bytes from position 1 without changing the buffer length, so the
    // bytes must fit the width.
    void Set(std::string_view bytes) { record.replace(1, bytes.size(), bytes); }
    std::string Bytes() const { return record.substr(1); }
};

TEST(DbfFieldCodec, NumbersAreRightAlignedInTheFieldFormat) {
    struct Case {
        int width, decimals;
        double value;
        const char* stored;
    };
    // Values are rounded to the decimals and right-aligned in the width, for example 0.125 with
    // width 5 and 2 decimals becomes " 0.13". A negative value that rounds to zero, such as
    // -0.004, is stored without its minus sign.
    const Case cases[] = {
        {5, 2, 0.125, " 0.13"},        {3, 0, -5, " -5"},        {6, 0, 0, "     0"},
        {15, 2, 0, "           0.00"}, {4, 1, -9.95, "-9.9"},    {10, 0, 1234567890, "1234567890"},
        {6, 0, 2.5, "     3"},         {6, 2, -0.004, "  0.00"},
    };
    for (const auto& c : cases) {
        OneField f("PRICE", 'N', c.width, c.decimals);
        PutFieldNumber(f.field, f.record.data(), c.value);
        EXPECT_EQ(f.Bytes(), c.stored) << c.value;
    }
    OneField f("PRICE", 'N', 9, 2);
    f.Set("   123.45");
    // 1234567.891 needs "1234567.89", ten characters, which does not fit width 9; the message
    // shows the value with the field's decimals.
    EXPECT_EQ(DbfMessageOf([&] { PutFieldNumber(f.field, f.record.data(), 1234567.891); }),
              "numeric value too big in field PRICE - 1234567.89");
    EXPECT_EQ(f.Bytes(), "   123.45");  // a refused put leaves the field alone
    // Infinity is refused the same way and is named INF in the message.
    EXPECT_EQ(DbfMessageOf([&] { PutFieldNumber(f.field, f.record.data(), 1.0 / 0.0); }),
              "numeric value too big in field PRICE - INF");
    OneField c("NAME", 'C', 5);
    EXPECT_EQ(DbfMessageOf([&] { PutFieldNumber(c.field, c.record.data(), 1); }),
              "Field NAME is the incorrect type");
}

TEST(DbfFieldCodec, ReadingNumbers) {
    struct Case {
        const char* stored;
        double value;
    };
    // Blanks read as 0, and leading or trailing blanks and a number that starts with the point are
    // accepted.
    const Case cases[] = {{"      ", 0}, {"    12", 12}, {"-3.50 ", -3.5}, {"  .5  ", 0.5}};
    for (const auto& c : cases) {
        OneField f("ORDER", 'N', 6);
        f.Set(c.stored);
        EXPECT_EQ(GetFieldNumber(f.field, f.record.data(), "PRICE"), c.value) << c.stored;
    }
    OneField f("ORDER", 'N', 6);
    f.Set("  12x ");
    // A stray character fails the read, and the message quotes the field bytes with their blanks
    // trimmed.
    EXPECT_EQ(DbfMessageOf([&] { GetFieldNumber(f.field, f.record.data(), "PRICE"); }),
              "Invalid numeric value in field PRICE->ORDER (12x)");
    for (char type : {'C', 'D', 'L'}) {
        OneField other("X", type, 1);
        EXPECT_EQ(DbfMessageOf([&] { GetFieldNumber(other.field, other.record.data(), "T"); }),
                  "Field X is the incorrect type");
    }
    // A memo field's bytes are read as a number too; here they hold 42 right-aligned.
    OneField memo("INFO", 'M', 10);
    memo.Set("        42");
    EXPECT_EQ(GetFieldNumber(memo.field, memo.record.data(), "T"), 42);
}

TEST(DbfFieldCodec, Dates) {
    struct Case {
        const char* stored;
        int32_t julian;
    };
    // All blanks and all zeros read as 0. The dotted day.month.year form takes its two-digit year
    // literally, as year 24.
    const Case cases[] = {
        {"20240115", TDbfDate::Encode(2024, 1, 15)},
        {"        ", 0},
        {"00000000", 0},
        {"20021331", 2415019},  // not a calendar date
        {"15.01.24", TDbfDate::Encode(24, 1, 15)},
    };
    for (const auto& c : cases) {
        OneField f("DATEIN", 'D', 8);
        f.Set(c.stored);
        EXPECT_EQ(GetFieldDate(f.field, f.record.data(), "PRICE"), c.julian) << c.stored;
    }
    OneField f("DATEIN", 'D', 8);
    f.Set("garbage!");
    EXPECT_EQ(DbfMessageOf([&] { GetFieldDate(f.field, f.record.data(), "PRICE"); }),
              "Invalid date in field PRICE->DATEIN (garbage!)");
    PutFieldDate(f.field, f.record.data(), TDbfDate::Encode(1999, 12, 31));
    EXPECT_EQ(f.Bytes(), "19991231");
    // The formatted date is day.month.year with a four-digit year, ten characters.
    EXPECT_EQ(GetFieldFormatted(f.field, f.record.data(), "PRICE"), "31.12.1999");
    // Putting 0 blanks the field, and the formatted empty date is ten blanks, the width of a shown
    // date.
    PutFieldDate(f.field, f.record.data(), 0);
    EXPECT_EQ(f.Bytes(), "        ");
    EXPECT_EQ(GetFieldFormatted(f.field, f.record.data(), "PRICE"), "          ");
    EXPECT_EQ(DbfMessageOf([&] { PutFieldDate(f.field, f.record.data(), -1); }),
              "Invalid Date value for field DATEIN");
}

TEST(DbfFieldCodec, Logicals) {
    // T, Y and J in either case read as true; everything else, including '1', '?' and a blank,
    // reads as false.
    for (char c : std::string("TtYyJj")) {
        OneField f("NEW", 'L', 1);
        f.Set(std::string(1, c));
        EXPECT_TRUE(GetFieldLogical(f.field, f.record.data())) << c;
    }
    for (char c : std::string("FfNn? 1")) {
        OneField f("NEW", 'L', 1);
        f.Set(std::string(1, c));
        EXPECT_FALSE(GetFieldLogical(f.field, f.record.data())) << c;
    }
    OneField n("ORDER", 'N', 3);
    EXPECT_EQ(DbfMessageOf([&] { PutFieldLogical(n.field, n.record.data(), true); }),
              "Invalid Logical value for field ORDER");
}

TEST(DbfFieldCodec, FormattedTextInAndOut) {
    struct Case {
        char type;
        int width, decimals;
        const char* text;
        const char* stored;  // after PutFieldFormatted
        const char* shown;   // GetFieldFormatted
    };
    // Character text is padded or cut to the width; numbers and dates are normalized into their
    // stored form. Logical text is true for y and for nonzero digits, false for n, 0 and empty.
    // Binary and general fields show fixed placeholders instead of their bytes, and an unknown
    // type X is stored right-aligned and shown as it is stored.
    const Case cases[] = {
        {'C', 6, 0, "ab", "ab    ", "ab"},
        {'C', 3, 0, "abcdef", "abc", "abc"},
        {'N', 8, 2, "12.5  ", "   12.50", "12.50"},
        {'N', 8, 2, "", "    0.00", "0.00"},
        {'N', 6, 0, " -7", "    -7", "-7"},
        {'D', 8, 0, "20240229", "20240229", "29.02.2024"},
        {'D', 8, 0, "01.03.2024", "20240301", "01.03.2024"},
        {'D', 8, 0, "  ", "        ", "          "},
        {'L', 1, 0, "y", "T", "T"},
        {'L', 1, 0, "no", "F", "F"},
        {'L', 1, 0, "", "F", "F"},
        {'L', 1, 0, "2", "T", "T"},
        {'L', 1, 0, "0", "F", "F"},
        {'B', 10, 0, "5", "         5", "--BINARY--"},
        {'G', 10, 0, "", "          ", "-general--"},
        {'X', 4, 0, "ab", "  ab", "  ab"},
    };
    for (const auto& c : cases) {
        OneField f("F", c.type, c.width, c.decimals);
        PutFieldFormatted(f.field, f.record.data(), c.text);
        EXPECT_EQ(f.Bytes(), c.stored) << c.type << " '" << c.text << "'";
        EXPECT_EQ(GetFieldFormatted(f.field, f.record.data(), "T"), c.shown)
            << c.type << " " << c.text;
    }
    OneField l("OK", 'L', 1);
    EXPECT_EQ(DbfMessageOf([&] { PutFieldFormatted(l.field, l.record.data(), "x"); }),
              "Invalid Logical value for field OK");
    OneField n("SUM", 'N', 5);
    // A comma as decimal separator is not accepted.
    EXPECT_EQ(DbfMessageOf([&] { PutFieldFormatted(n.field, n.record.data(), "1,5"); }),
              "Invalid Number value for field SUM");
    OneField d("D", 'D', 8);
    EXPECT_EQ(DbfMessageOf([&] { PutFieldFormatted(d.field, d.record.data(), "soon"); }),
              "Invalid Date value for field D");
}

TEST(DbfFieldCodec, RawPutsAlignByType) {
    // A raw put copies the text without converting it: left-aligned for C and D, right-aligned for
    // N.
    OneField c("C", 'C', 4), n("N", 'N', 4), d("D", 'D', 8);
    PutFieldRaw(c.field, c.record.data(), "x");
    PutFieldRaw(n.field, n.record.data(), "x");
    PutFieldRaw(d.field, d.record.data(), "2024");
    EXPECT_EQ(c.Bytes(), "x   ");
    EXPECT_EQ(n.Bytes(), "   x");
    EXPECT_EQ(d.Bytes(), "2024    ");
}

TEST(DbfFieldCodec, TranslatedTextRoundTrip) {
    const std::string name = "Иванов Пётр, ООО «Ёлка» №1";
    // The second argument picks the code page: true gives the one the existing comment names,
    // false gives Windows-1251.
    const std::string stored = Utf8ToStored(name, true);
    // Code page 866: И = 0x88, ё = 0xF1.
    EXPECT_EQ(static_cast<unsigned char>(stored[0]), 0x88);
    // Each character takes one byte once stored, so index 8 is the ё of the first name.
    EXPECT_EQ(static_cast<unsigned char>(stored[8]), 0xF1);
    EXPECT_EQ(StoredToUtf8(stored, true), name);
    const std::string ansi = Utf8ToStored(name, false);
    EXPECT_EQ(static_cast<unsigned char>(ansi[0]), 0xC8);  // Windows-1251
    EXPECT_EQ(StoredToUtf8(ansi, false), name);
}

}  // namespace
