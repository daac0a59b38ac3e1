/*
 * Tests how archive entry names and link targets become path parts inside the unpack folder: both
 * slash kinds split, "." and empty parts drop out, and anything that would leave the folder is
 * refused.
 */
#include <gtest/gtest.h>

#include "exchange/ArchivePath.h"

namespace {

using TParts = std::vector<std::string>;

}  // namespace

// Only a whole ".." part is refused, so "a..b" and "..c" pass, while rooted names and drive-letter
// names fail even without a slash.
TEST(ArchivePath, EntryNames) {
    struct TCase {
        std::string name;
        bool accepted;
        TParts parts;
    } cases[] = {
        {"a.txt", true, {"a.txt"}},
        {"price/GOODS.DBF", true, {"price", "GOODS.DBF"}},
        {"price\\GOODS.DBF", true, {"price", "GOODS.DBF"}},
        {"dir/", true, {"dir"}},
        {"./a//b/./c", true, {"a", "b", "c"}},
        {"./", true, {}},
        {"a..b/..c", true, {"a..b", "..c"}},
        {"Прайс/ТОВАРЫ.txt", true, {"Прайс", "ТОВАРЫ.txt"}},
        {"../evil.txt", false, {}},
        {"a/../b", false, {}},
        {"a\\..\\..\\b", false, {}},
        {"..", false, {}},
        {"/etc/passwd", false, {}},
        {"\\windows\\x", false, {}},
        {"C:\\x.txt", false, {}},
        {"c:x.txt", false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TParts parts;
        EXPECT_EQ(SplitArchivePath(c.name, parts), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(parts, c.parts);
        }
    }
}

// A link target is resolved from the link's own folder; ".." may climb only as far as the folder's
// root, and an empty target is refused.
TEST(ArchivePath, LinkTargets) {
    struct TCase {
        TParts folder;
        std::string target;
        bool accepted;
        TParts parts;
    } cases[] = {
        {{}, "test.txt", true, {"test.txt"}},
        {{"sub"}, "a.txt", true, {"sub", "a.txt"}},
        {{"sub"}, "../a.txt", true, {"a.txt"}},
        {{"sub", "deep"}, "..\\..\\a.txt", true, {"a.txt"}},
        {{"sub"}, "x/../../a.txt", true, {"a.txt"}},
        {{}, "../a.txt", false, {}},
        {{"sub"}, "../../a.txt", false, {}},
        {{"sub"}, "/etc/passwd", false, {}},
        {{}, "D:\\a.txt", false, {}},
        {{}, "", false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.target);
        TParts parts;
        EXPECT_EQ(ResolveLinkTarget(c.folder, c.target, parts), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(parts, c.parts);
        }
    }
    // Parts are joined with '/', and no parts give an empty string.
    EXPECT_EQ(JoinArchivePath({"a", "b", "c.txt"}), "a/b/c.txt");
    EXPECT_EQ(JoinArchivePath({}), "");
}
