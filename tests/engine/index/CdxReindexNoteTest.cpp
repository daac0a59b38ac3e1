/*
 * Checks the note of tag definitions kept beside an index file. Definitions written with
 * WriteCdxReindexNote must read back field by field, and after RemoveCdxReindexNote there is no
 * note. A note cut short, or with its beginning replaced, must read as no note at all.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxReindexNote.h"

namespace {

TEST(CdxReindexNote, TagDefinitionsComeBackAsWritten) {
    TScratchFolder folder;
    const std::string index = folder.File("PRICE.CDX");
    // Before anything is written, reading gives an empty optional rather than an empty list.
    EXPECT_FALSE(ReadCdxReindexNote(index).has_value());
    const std::vector<TCdxTagDefinition> tags = {
        {"NAME", "UPPER(NAME)", "", false, false},
        {"ORDER", "STR(ORDER,8)+'\n;\"x\"'", "ORDER>0 .AND. [a]$NAME", true, true},
        {"EMPTY", "ID", "", true, false},
    };
    ASSERT_TRUE(WriteCdxReindexNote(index, tags));
    const auto back = ReadCdxReindexNote(index);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ((*back)[i].name, tags[i].name);
        EXPECT_EQ((*back)[i].keyExpression, tags[i].keyExpression);
        EXPECT_EQ((*back)[i].forExpression, tags[i].forExpression);
        EXPECT_EQ((*back)[i].unique, tags[i].unique);
        EXPECT_EQ((*back)[i].descending, tags[i].descending);
    }
    RemoveCdxReindexNote(index);
    EXPECT_FALSE(ReadCdxReindexNote(index).has_value());
}

TEST(CdxReindexNote, ANoteCutShortOrForeignIsNone) {
    TScratchFolder folder;
    const std::string index = folder.File("PRICE.CDX");
    ASSERT_TRUE(WriteCdxReindexNote(index, {{"NAME", "UPPER(NAME)", "", false, false}}));
    std::string whole;
    {
        // The note's file is the one CdxReindexNoteName derives from the index path.
        std::ifstream in(CdxReindexNoteName(index), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Three corruptions are tried: the last byte dropped, the last three bytes dropped, and the
    // first ten bytes replaced by an unrelated line.
    for (const std::string& text :
         {whole.substr(0, whole.size() - 1), whole.substr(0, whole.size() - 3),
          std::string("something else\n") + whole.substr(10)}) {
        // The temporary stream is closed at the end of the statement, so the read that follows
        // sees the new contents.
        std::ofstream(CdxReindexNoteName(index), std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(ReadCdxReindexNote(index).has_value()) << text.size();
    }
}

}  // namespace
