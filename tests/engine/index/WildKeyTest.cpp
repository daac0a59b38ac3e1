// Keys of Visual FoxPro's binary field types: integers in four bytes with the
// sign bit inverted, date-times as day numbers with the time as fraction.

#include <gtest/gtest.h>

#include <string>

#include "engine/index/CdxKey.h"

namespace {

TEST(WildKeyTest, IntegerKeysSortAsBytesAndDecode) {
    struct Case {
        double value;
        const char* bytes;
    };
    // Each value is paired with its big-endian bytes with the top bit inverted. For example, 10248
    // is 0x2808, which becomes 80 00 28 08, and -1 is 0xFFFFFFFF, which becomes 7F FF FF FF.
    const Case cases[] = {
        {0, "\x80\x00\x00\x00"},     {3, "\x80\x00\x00\x03"},
        {10248, "\x80\x00\x28\x08"}, {-1, "\x7F\xFF\xFF\xFF"},
        {-5, "\x7F\xFF\xFF\xFB"},    {2147483647.0, "\xFF\xFF\xFF\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        char out[4];
        // Each value is checked three ways: the direct encoder, both decoders, and CdxEncodeKey
        // from an integer variant.
        CdxEncodeInteger(c.value, out);
        EXPECT_EQ(std::string(out, 4), std::string(c.bytes, 4));
        EXPECT_EQ(CdxDecodeInteger(out), c.value);
        EXPECT_EQ(CdxDecodeBinaryKey(out, 'I'), c.value);
        TKeyVariant key;
        key.kind = TKeyVariant::Kind::Integer;
        key.number = c.value;
        std::string encoded;
        CdxEncodeKey(key, 'I', 4, encoded);
        EXPECT_EQ(encoded, std::string(c.bytes, 4));
    }
    // Byte order is numeric order.
    EXPECT_LT(CdxSearchKey("-5", 'I', 4), CdxSearchKey("-1", 'I', 4));
    // Inverting the sign bit puts every negative below every positive when the keys are compared
    // as unsigned bytes.
    EXPECT_LT(CdxSearchKey("-1", 'I', 4), CdxSearchKey("0", 'I', 4));
    EXPECT_LT(CdxSearchKey("3", 'I', 4), CdxSearchKey("10248", 'I', 4));
    EXPECT_EQ(CdxStoredKeyType('I'), 'I');
    EXPECT_EQ(CdxPadByte('I'), '\0');
}

TEST(WildKeyTest, DateTimeSearchKeysReadDateAndTime) {
    const double jan1 = 2451545;  // 1 January 2000
    struct Case {
        const char* text;
        double days;
    };
    // 3723 seconds is 1:02:03, divided by 86400 seconds a day, and 12:00 is half a day. Both the
    // empty text and the unreadable text decode to day 0.
    const Case cases[] = {
        {"20000101", jan1},
        {"20000101 01:02:03", jan1 + 3723 / 86400.0},
        {"01.01.2000 12:00", jan1 + 0.5},
        {"20000101T06:00:00", jan1 + 0.25},
        {"", 0},
        {"garbage", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string key = CdxSearchKey(c.text, 'T', 8);
        ASSERT_EQ(key.size(), 8u);
        EXPECT_DOUBLE_EQ(CdxDecodeBinaryKey(key.data(), 'T'), c.days);
    }
}

}  // namespace
