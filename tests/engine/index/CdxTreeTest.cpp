// Deterministic changes to deep trees: whole runs of keys leaving a tag
// (emptied nodes are removed at every level and the root shrinks back to a
// leaf), and a cursor that keeps its place while the tag changes under it.

#include <gtest/gtest.h>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxNode.h"
#include "engine/index/CdxTag.h"

namespace {

class CdxTreeTest : public ::testing::Test {
protected:
    // ID N(6), FLAG N(1), NAME C(94): the tag LONG on STR(ID,6)+NAME (100
    // bytes, four entries per interior node) holds records with FLAG>0 in
    // record order.
    void Build(int records) {
        for (int i = 1; i <= records; ++i) {
            std::string record = table_.Blank();
            table_.Put(record, "ID", std::to_string(i));
            table_.Put(record, "FLAG", "1");
            table_.Append(record);
        }
        const std::string path = folder_.File("TREE.CDX");
        AddIndexTag(path, "LONG", "STR(ID,6)+NAME", "FLAG>0", true, false, false, compiler_,
                    table_);
        AddIndexTag(path, "LONGD", "STR(ID,6)+NAME", "FLAG>0", true, true, false, compiler_,
                    table_);
        list_.Open(path, false, true);
    }
    void SetFlag(int recNo, const char* flag) {
        std::string record = table_.Record(recNo);
        table_.Put(record, "FLAG", flag);
        table_.Update(recNo, record, &list_);
    }
    void SetId(int recNo, int id) {
        std::string record = table_.Record(recNo);
        table_.Put(record, "ID", std::to_string(id));
        table_.Update(recNo, record, &list_);
    }
    std::vector<uint32_t> Walk(TCdxTag& tag) {
        std::vector<uint32_t> order;
        for (bool ok = tag.First(); ok; ok = tag.Next()) order.push_back(tag.RecNo());
        return order;
    }
    void ExpectHolds(const std::vector<uint32_t>& ascending) {
        TCdxTag& tag = list_.FindTag("LONG");
        EXPECT_EQ(Walk(tag), ascending);
        EXPECT_EQ(CheckCdxTag(tag, &table_), std::vector<std::string>{});
        TCdxTag& descending = list_.FindTag("LONGD");
        EXPECT_EQ(Walk(descending), std::vector<uint32_t>(ascending.rbegin(), ascending.rend()));
        EXPECT_EQ(CheckCdxTag(descending, &table_), std::vector<std::string>{});
    }
    int Depth(TCdxTag& tag) {
        TCdxNode node;
        uint32_t offset = tag.Root();
        int depth = 1;
        for (tag.File().ReadNode(offset, tag.KeyLength(), tag.Pad(), node); !node.IsLeaf();
             tag.File().ReadNode(offset, tag.KeyLength(), tag.Pad(), node)) {
            offset = node.Child(0);
            ++depth;
        }
        return depth;
    }

    TTestTable table_{"TREE", {{"ID", 'N', 6}, {"FLAG", 'N', 1}, {"NAME", 'C', 94}}};
    TTestKeyCompiler compiler_{table_};
    TScratchFolder folder_;
    TCdxIndexList list_{table_, compiler_};
};

TEST_F(CdxTreeTest, RunsOfKeysLeaveAndTheTreeShrinksToAnEmptyLeaf) {
    constexpr int kRecords = 3000;
    Build(kRecords);
    TCdxTag& tag = list_.FindTag("LONG");
    const int fullDepth = Depth(tag);
    EXPECT_GE(fullDepth, 4);
    std::vector<bool> present(kRecords + 1, true);
    const auto expected = [&] {
        std::vector<uint32_t> order;
        for (int r = 1; r <= kRecords; ++r) {
            if (present[static_cast<size_t>(r)]) order.push_back(static_cast<uint32_t>(r));
        }
        return order;
    };
    // A run in the middle, then the front, then the back, then the rest.
    const std::pair<int, int> runs[] = {
        {1000, 1800}, {1, 400}, {2600, 3000}, {401, 999}, {1801, 2599}};
    for (const auto& [from, to] : runs) {
        for (int r = from; r <= to; ++r) {
            SetFlag(r, "0");
            present[static_cast<size_t>(r)] = false;
        }
        SCOPED_TRACE("after removing " + std::to_string(from) + ".." + std::to_string(to));
        ExpectHolds(expected());
    }
    TCdxNode root;
    tag.File().ReadNode(tag.Root(), tag.KeyLength(), tag.Pad(), root);
    EXPECT_TRUE(root.IsLeaf());
    EXPECT_TRUE(root.IsRoot());
    EXPECT_EQ(root.Count(), 0);

    // And back: the tree grows again from the empty root.
    for (int r = kRecords; r >= 1; r -= 3) {
        SetFlag(r, "1");
        present[static_cast<size_t>(r)] = true;
    }
    ExpectHolds(expected());
    EXPECT_GE(Depth(tag), 3);
}

TEST_F(CdxTreeTest, CursorKeepsItsPlaceWhileTheTagChanges) {
    Build(400);
    for (const char* name : {"LONG", "LONGD"}) {
        SCOPED_TRACE(name);
        TCdxTag& tag = list_.FindTag(name);
        const bool descending = tag.Descending();
        const auto step = [&](int recNo, int by) { return descending ? recNo - by : recNo + by; };
        // Stand on record 200; remove it: Next and Prior go to its neighbours.
        ASSERT_TRUE(tag.First());
        while (tag.RecNo() != 200) ASSERT_TRUE(tag.Next());
        SetFlag(200, "0");
        ASSERT_TRUE(tag.Next());
        EXPECT_EQ(tag.RecNo(), static_cast<uint32_t>(step(200, 1)));
        SetFlag(200, "1");
        ASSERT_TRUE(tag.Prior());
        EXPECT_EQ(tag.RecNo(), 200u);
        SetFlag(200, "0");
        ASSERT_TRUE(tag.Prior());
        EXPECT_EQ(tag.RecNo(), static_cast<uint32_t>(step(200, -1)));
        SetFlag(200, "1");
        // A key moved next to the cursor is seen by the next step.
        ASSERT_TRUE(tag.First());
        while (tag.RecNo() != 100) ASSERT_TRUE(tag.Next());
        SetId(300, descending ? 99 : 101);
        SetId(301, 100);  // equal to the current key, after it by record number
        ASSERT_TRUE(tag.Next());
        EXPECT_EQ(tag.RecNo(), descending ? 300u : 301u);
        ASSERT_TRUE(tag.Next());
        EXPECT_EQ(tag.RecNo(), descending ? 99u : 101u);
        SetId(300, 300);
        SetId(301, 301);
    }
    EXPECT_EQ(CheckCdxTag(list_.FindTag("LONG"), &table_), std::vector<std::string>{});
}

}  // namespace
