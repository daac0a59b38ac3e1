/*
 * Creates a small table with a memo field and a compound index for the reliability tests, opens it
 * with its index list, checks its tags and recovers it after a crash. Create writes ORDERS.DBF and
 * then builds each tag in kReliabilityTags from the full table. The constructor hooks the index
 * list in as a record observer, so record writes move the keys. RecoverAfterCrash opens with the
 * crash check, repairs what the check or the checker finds, and expects a clean open afterwards.
 */
#include "tests/engine/reliability/ReliabilityTable.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxTag.h"
#include "engine/table/DbfBuilder.h"
#include "engine/base/Exception.h"

std::string TReliabilityTable::IndexFile(const std::string& tablePath) {
    return std::filesystem::path(tablePath).replace_extension(".CDX").string();
}

std::string TReliabilityTable::Create(const std::string& folder, int rows) {
    const std::string path = (std::filesystem::path(folder) / "ORDERS.DBF").string();
    // Old index and side files are removed so that tags and writer slots from an earlier table in
    // the same folder do not carry over; a missing file is no error here.
    std::filesystem::remove(IndexFile(path));
    std::filesystem::remove(IndexFile(path) + ".writers");
    TFoxBuilder builder;
    builder.AddField({"ID", 'C', 8, 0});
    builder.AddField({"NAME", 'C', 20, 0});
    builder.AddField({"QTY", 'N', 6, 0});
    builder.AddField({"NOTE", 'M', 10, 0});
    builder.Build(path);
    {
        TDbfRecordFile file;
        file.Open(path, false, true);
        for (int i = 1; i <= rows; ++i) {
            file.BlankRecord();
            file.Current().PutRaw(file.FindField("ID"), std::to_string(1000 + i));
            file.Current().PutRaw(file.FindField("NAME"), "Item " + std::to_string(i % 7));
            // QTY runs 0, 1, 2 by row number, so row 3 has QTY 0 and row 4 has QTY 1.
            file.Current().PutNumber(file.FindField("QTY"), i % 3);
            if (i % 3 == 0) {
                // Every third row gets a memo of 40 × i bytes: row 3 gets 120 'd's, row 30 gets
                // 1200 'e's.
                file.Current().PutMemo(file.FindField("NOTE"), std::string(40 * i, 'a' + i % 26));
            }
            file.Append();
        }
        TExpUserLink link(&file.Current());
        link.SetTranslateASCII(true);
        TDbfIndexRecordSource source(file);
        TDbfIndexKeyCompiler compiler(file, link);
        // Tags are built only after every row is in, so each is made from the whole table rather
        // than kept up through the appends.
        for (const TReliabilityTag& tag : kReliabilityTags) {
            AddIndexTag(IndexFile(path), tag.name, tag.key, tag.forExpression, true, false, false,
                        compiler, source);
        }
    }
    return path;
}

TReliabilityTable::TReliabilityTable(const std::string& tablePath, bool shared,
                                     bool checkAfterCrash)
    : tablePath_(tablePath), shared_(shared) {
    file_.Open(tablePath, shared, true);
    file_.indexOpen = true;
    link_ = std::make_unique<TExpUserLink>(&file_.Current());
    link_->SetTranslateASCII(true);
    source_ = std::make_unique<TDbfIndexRecordSource>(file_);
    compiler_ = std::make_unique<TDbfIndexKeyCompiler>(file_, *link_);
    indexes_ = std::make_unique<TCdxIndexList>(*source_, *compiler_);
    // Set before Open. With false, the repair can open a file that the crash check would refuse.
    indexes_->checkAfterCrash = checkAfterCrash;
    indexes_->Open(IndexFile(tablePath), shared, true);
    // The observer is added last, once the list is open. The destructor removes it before freeing
    // the list, so no later write reaches a destroyed list.
    file_.AddObserver(indexes_.get());
}

TReliabilityTable::~TReliabilityTable() {
    file_.RemoveObserver(indexes_.get());
    indexes_.reset();
}

// The list is closed while AddIndexTag rewrites the tag and reopened after it. A name that matches
// no tag does nothing.
void TReliabilityTable::RebuildTag(const char* name) {
    for (const TReliabilityTag& tag : kReliabilityTags) {
        if (std::string(tag.name) != name) continue;
        indexes_->CloseAll();
        AddIndexTag(IndexFile(tablePath_), tag.name, tag.key, tag.forExpression, true, false,
                    shared_, *compiler_, *source_);
        indexes_->Open(IndexFile(tablePath_), shared_, true);
    }
}

std::vector<std::string> TReliabilityTable::Check() {
    std::vector<std::string> problems;
    TCdxFile& cdx = Cdx();
    for (int i = 0; i < cdx.TagCount(); ++i) {
        for (const std::string& p : CheckCdxTag(cdx.Tag(i), source_.get())) {
            problems.push_back(cdx.Tag(i).Name() + ": " + p);
        }
    }
    // This count entry, when present, is always the last problem, which RecoverAfterCrash relies
    // on when it drops it.
    if (cdx.TagCount() != static_cast<int>(std::size(kReliabilityTags))) {
        problems.push_back(std::to_string(cdx.TagCount()) + " tags");
    }
    return problems;
}

TRecoveryOutcome RecoverAfterCrash(const std::string& tablePath, const std::string& context) {
    SCOPED_TRACE(context);
    TRecoveryOutcome outcome;
    std::vector<std::string> problems;
    try {
        TReliabilityTable t(tablePath, false);
        problems = t.Check();
        // Only set when the checked open succeeded; a refused open leaves problems empty.
        outcome.tagsLost = t.Cdx().TagCount() < static_cast<int>(std::size(kReliabilityTags));
    } catch (const EDbfError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Index file " + TReliabilityTable::IndexFile(tablePath) + " is corrupted");
        outcome.detected = true;
    }
    try {
        if (outcome.tagsLost) {
            // A rebuild killed halfway: the tags rebuilt so far are whole, the
            // others are not in the file yet. Selecting one of those fails,
            // and the program's repair makes every tag from its definition.
            problems.pop_back();
            TReliabilityTable t(tablePath, false, false);
            t.Indexes().CloseAll();
            for (const TReliabilityTag& tag : kReliabilityTags) {
                AddIndexTag(TReliabilityTable::IndexFile(tablePath), tag.name, tag.key,
                            tag.forExpression, true, false, false, t.Compiler(), t.Source());
            }
        }
        outcome.undetected = problems;
        if (outcome.detected || !problems.empty()) {
            // The repair: open without the check, rebuild every tag. It must
            // find the tag directory and headers whole.
            TReliabilityTable t(tablePath, false, false);
            t.Indexes().Reindex();
            const std::vector<std::string> after = t.Check();
            // The rebuilt tags must pass the checker completely.
            EXPECT_TRUE(after.empty()) << after.front();
        }
    } catch (const EDbfError& e) {
        ADD_FAILURE() << "the repair failed: " << e.what();
    }
    // The next start opens clean.
    EXPECT_NO_THROW(TReliabilityTable(tablePath, false));
    return outcome;
}
