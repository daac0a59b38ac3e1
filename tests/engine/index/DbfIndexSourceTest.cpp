// The table file, the expression language and the index layer together:
// tags over a real table with real key and FOR expressions, kept in step by
// the record layer's writes.

#include <gtest/gtest.h>

#include <random>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxTag.h"
#include "engine/index/DbfIndexSource.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/expr/ExpUserLink.h"

namespace {

// One tag to build: its name, the key and FOR expression text for the real compiler, and its
// flags.
struct TTagSpec {
    const char* name;
    const char* key;
    const char* forExpression;
    bool unique;
    bool descending;
};

// Covers UPPER character keys, a numeric key with a FOR expression, a descending tag, a key joined
// from two STR terms, a unique tag and a date key.
constexpr TTagSpec kTags[] = {
    {"NAME", "UPPER(NAME)", "", false, false},
    {"ORDER", "ORDER", "ORDER>0", false, false},
    {"COUNTRY", "UPPER(COUNTRY)", "", false, true},
    {"ARCH", "STR(TYPE,8)+STR(BOX,8)", "", false, false},
    {"IDUNIQ", "ID", "", true, false},
    {"DATEIN", "DATEIN", "", false, false},
};

std::vector<int> TagOrder(TCdxTag& tag) {
    std::vector<int> order;
    for (bool ok = tag.First(); ok; ok = tag.Next()) order.push_back(tag.RecNo());
    return order;
}

// Runs CheckCdxTag on every tag against the record source and reports only each tag's first
// problem, under the label given in when.
void ExpectAllTagsClean(TCdxFile& file, TIndexRecordSource& source, const std::string& when) {
    for (int i = 0; i < file.TagCount(); ++i) {
        std::vector<std::string> problems = CheckCdxTag(file.Tag(i), &source);
        EXPECT_TRUE(problems.empty()) << when << ": tag " << file.Tag(i).Name() << ": "
                                      << (problems.empty() ? "" : problems.front());
    }
}

TEST(DbfIndexSourceTest, TagsFollowRecordWritesWithRealExpressions) {
    TScratchFolder folder;
    std::string table = CopyTestData("dbf/price_medium.dbf", folder.Path()).string();
    TDbfRecordFile file;
    file.Open(table, false, true);
    TExpUserLink link(&file.Current());
    link.SetTranslateASCII(true);
    TDbfIndexRecordSource source(file);
    TDbfIndexKeyCompiler compiler(file, link);
    for (const TTagSpec& spec : kTags) {
        // The first flag receives !spec.unique, so IDUNIQ passes false there and every other tag
        // passes true.
        AddIndexTag(folder.File("PRICE_MEDIUM.CDX"), spec.name, spec.key, spec.forExpression,
                    !spec.unique, spec.descending, false, compiler, source);
    }
    TCdxIndexList indexes(source, compiler);
    TCdxFile& cdx = indexes.Open(folder.File("PRICE_MEDIUM.CDX"), false, true);
    EXPECT_EQ(cdx.FindTag("NAME")->KeyLength(), 100);
    // Two STR terms of width 8 give a 16-character key.
    EXPECT_EQ(cdx.FindTag("ARCH")->KeyLength(), 16);
    EXPECT_EQ(cdx.FindTag("DATEIN")->KeyType(), 'D');
    ExpectAllTagsClean(cdx, source, "after the build");
    // The observer is attached after the build check, so every later change reaches the tags only
    // through the record file's writes.
    file.AddObserver(&indexes);

    // A fixed seed makes the 600 steps the same on every run.
    std::mt19937 random(20261212);
    const int order = file.FindField("ORDER");
    const int name = file.FindField("NAME");
    const int id = file.FindField("ID");
    for (int step = 1; step <= 600; ++step) {
        // Choices 0 to 6 rewrite ORDER in a random record, and choice 0 also rewrites NAME; 7 and
        // 8 append a record; 9 marks a record deleted. ORDER values of 0 to 4 move records in and
        // out of the ORDER tag, whose FOR is ORDER>0.
        int choice = static_cast<int>(random() % 10);
        if (choice < 7) {
            file.Go(static_cast<int>(random() % file.RecordCount()) + 1);
            file.Current().PutNumber(order, static_cast<double>(random() % 5));
            if (choice == 0) file.Current().PutRaw(name, "\x8c\xa5\xa4 " + std::to_string(step));
            file.Update(file.RecNo());
        } else if (choice < 9) {
            file.BlankRecord();
            // IDs drawn from 0 to 2999 can repeat, which reaches the unique tag.
            file.Current().PutRaw(id, std::to_string(random() % 3000));
            file.Current().PutRaw(name, "NEW " + std::to_string(random() % 50));
            file.Current().PutNumber(order, static_cast<double>(random() % 3));
            file.Append();
        } else {
            file.Go(static_cast<int>(random() % file.RecordCount()) + 1);
            file.MarkDeleted();
        }
        // Checks the tags at steps 150, 300, 450 and 600.
        if (step % 150 == 0) ExpectAllTagsClean(cdx, source, "step " + std::to_string(step));
    }

    // A rebuild from the table gives the orders the upkeep produced.
    std::vector<std::vector<int>> before;
    // Records each tag's order before Reindex; rebuilding from the table must give the same
    // sequence of record numbers.
    for (int i = 0; i < cdx.TagCount(); ++i) before.push_back(TagOrder(cdx.Tag(i)));
    indexes.Reindex();
    for (int i = 0; i < cdx.TagCount(); ++i) {
        EXPECT_EQ(TagOrder(cdx.Tag(i)), before[static_cast<size_t>(i)]) << cdx.Tag(i).Name();
    }
}

// After Zap the table has no records, yet compiling must still report the key type, length and
// FOR. The length of 17 for ID+STR(ORDER,6) leaves 11 for ID.
TEST(DbfIndexSourceTest, KeyShapeOfAnEmptyTableComesFromABlankRecord) {
    TScratchFolder folder;
    std::string table = CopyTestData("dbf/price_small.dbf", folder.Path()).string();
    TDbfRecordFile file;
    file.Open(table, false, true);
    file.Zap();
    TExpUserLink link(&file.Current());
    TDbfIndexKeyCompiler compiler(file, link);
    auto text = compiler.Compile("ID+STR(ORDER,6)", "");
    EXPECT_EQ(text->KeyType(), 'C');
    EXPECT_EQ(text->KeyLength(), 17);
    auto number = compiler.Compile("PRICE*2", "PRICE>0");
    EXPECT_EQ(number->KeyType(), 'N');
    EXPECT_TRUE(number->HasFor());
}

}  // namespace
