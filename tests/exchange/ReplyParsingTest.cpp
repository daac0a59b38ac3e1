/*
 * Checks the text parsers for server replies against tables of cases. File information arrives as
 * "size;date time" and may succeed partly: a size with a bad date is still found, with
 * NoRemoteFileTime. Folder lists are colon-separated, and byte counts are bare integers. Each
 * case's expectation is traced through the parser's output fields.
 */
#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "exchange/ReplyParsing.h"

namespace {

// Builds a TDateTime by adding the day part and the time-of-day part.
TDateTime At(int y, int mo, int d, int h, int mi, int s) {
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s);
}

}  // namespace

TEST(ReplyParsing, FileInformation) {
    const TDateTime time = At(2006, 3, 5, 17, 45, 10);
    struct TCase {
        std::string reply;
        bool found;
        int64_t size;
        TDateTime time;
    } cases[] = {
        {"1 234 567;05.03.2006 17:45:10", true, 1234567, time},
        {"1\xA0"
         "234\xA0"
         "567;05.03.2006 17:45:10",
         true, 1234567, time},
        {"1\xC2\xA0"
         "234;05.03.2006 17:45:10",
         true, 1234, time},
        {"3000000000;05.03.2006 17:45:10", true, 3000000000LL, time},
        {"0;5.3.2006 17:45", true, 0, At(2006, 3, 5, 17, 45, 0)},
        {"10;05.03.2006 17:45:10\r\n", true, 10, time},
        {"10;garbage", true, 10, NoRemoteFileTime},
        {"10;05.03.06 17:45:10", true, 10, NoRemoteFileTime},
        {"10;31.02.2006 17:45:10", true, 10, NoRemoteFileTime},
        {"10;05.03.2006 25:45:10", true, 10, NoRemoteFileTime},
        {"10;", true, 10, NoRemoteFileTime},
        {"1234567", false, 0, NoRemoteFileTime},
        {"", false, 0, NoRemoteFileTime},
    };
    // A reply without ";" is not found: its name is empty and its size is 0. A found reply carries
    // the name passed in. Seconds may be omitted. A two-digit year, 31 February or hour 25 leave
    // the time unset but keep the size.
    for (const auto& c : cases) {
        const TRemoteFileInfo info = ParseFileInfoReply(c.reply, "f.zip");
        EXPECT_EQ(info.Found(), c.found) << c.reply;
        EXPECT_EQ(info.name, c.found ? "f.zip" : "") << c.reply;
        EXPECT_EQ(info.size, c.size) << c.reply;
        EXPECT_NEAR(info.time, c.time, 1e-9) << c.reply;
    }
}

TEST(ReplyParsing, FileInformationWithAnUnreadableSizeFails) {
    // A size with letters, an empty size, a negative size or a fraction throws EConvertError,
    // unlike a bad date.
    for (const char* reply : {"12x;05.03.2006 17:45:10", ";05.03.2006 17:45:10",
                              "-5;05.03.2006 17:45:10", "1.5;05.03.2006 17:45:10"}) {
        EXPECT_THROW(ParseFileInfoReply(reply, "f"), EConvertError) << reply;
    }
}

TEST(ReplyParsing, FolderList) {
    using V = std::vector<std::string>;
    // Blanks around entries are trimmed, empty entries are dropped, order is kept, and duplicates
    // stay (see "b:a:b").
    EXPECT_EQ(ParseFolderList("  a.zip:b.zip : :c.rar  "), (V{"a.zip", "b.zip", "c.rar"}));
    EXPECT_EQ(ParseFolderList(""), V{});
    EXPECT_EQ(ParseFolderList(" : :: "), V{});
    EXPECT_EQ(ParseFolderList("one"), V{"one"});
    EXPECT_EQ(ParseFolderList("b:a:b\r\n"), (V{"b", "a", "b"}));
    EXPECT_EQ(ParseFolderList("\xEF\xF0\xE0\xE9\xF1.zip"), V{"прайс.zip"});
}

TEST(ReplyParsing, ByteCount) {
    int64_t count = 0;
    EXPECT_TRUE(ParseByteCount("1024", count));
    EXPECT_EQ(count, 1024);
    EXPECT_TRUE(ParseByteCount(" 7\r\n", count));
    EXPECT_EQ(count, 7);
    // Words, an empty reply, trailing text and hex all fail; only blanks and CRLF may surround the
    // digits.
    for (const char* reply : {"OK", "", "10 bytes", "0x10"})
        EXPECT_FALSE(ParseByteCount(reply, count)) << reply;
}
