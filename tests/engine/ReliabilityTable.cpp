/*
 * Creates and reopens a four-field ORDERS table with a CDX index holding every tag listed in
 * kReliabilityTags. Create writes the table, fills its rows and builds the tags through
 * AddIndexTag, closing the record file before it returns the path. The constructor opens the table
 * and index together and registers the index list as an observer of the record file, so later
 * record changes reach the tags; the destructor unregisters it before destroying the list.
 * RebuildTag and Check both work on that open index list.
 */
#include "ReliabilityTable.h"

#include <filesystem>

#include "engine/CdxAddIndexTag.h"
#include "engine/CdxChecker.h"
#include "engine/CdxFile.h"
#include "engine/CdxTag.h"
#include "engine/DbfBuilder.h"

std::string TReliabilityTable::IndexFile(const std::string& tablePath) {
    return std::filesystem::path(tablePath).replace_extension(".CDX").string();
}

std::string TReliabilityTable::Create(const std::string& folder, int rows) {
    const std::string path = (std::filesystem::path(folder) / "ORDERS.DBF").string();
    // The old index and its ".writers" companion are removed so the tags are built from nothing;
    // std::filesystem::remove just returns false when a file is absent.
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
            // IDs start at 1001, so every ID has four digits; NAME repeats every seven rows and
            // QTY cycles 1, 2, 0.
            file.Current().PutRaw(file.FindField("ID"), std::to_string(1000 + i));
            file.Current().PutRaw(file.FindField("NAME"), "Item " + std::to_string(i % 7));
            file.Current().PutNumber(file.FindField("QTY"), i % 3);
            // Only every third row gets a memo, of 40 * i characters; for i = 3 that is 120 copies
            // of 'd', and such rows always have QTY 0.
            if (i % 3 == 0) {
                file.Current().PutMemo(file.FindField("NOTE"), std::string(40 * i, 'a' + i % 26));
            }
            file.Append();
        }
        // Key expressions are compiled against the current record buffer, so the link must point
        // at it.
        TExpUserLink link(&file.Current());
        link.SetTranslateASCII(true);
        TDbfIndexRecordSource source(file);
        TDbfIndexKeyCompiler compiler(file, link);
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
    // Objects are built in dependency order: link on the record, source on the file, compiler on
    // both, index list on source and compiler.
    link_ = std::make_unique<TExpUserLink>(&file_.Current());
    link_->SetTranslateASCII(true);
    source_ = std::make_unique<TDbfIndexRecordSource>(file_);
    compiler_ = std::make_unique<TDbfIndexKeyCompiler>(file_, *link_);
    indexes_ = std::make_unique<TCdxIndexList>(*source_, *compiler_);
    indexes_->checkAfterCrash = checkAfterCrash;
    indexes_->Open(IndexFile(tablePath), shared, true);
    // Registered only after the index is open, so appends and edits from here on update the tags.
    file_.AddObserver(indexes_.get());
}

TReliabilityTable::~TReliabilityTable() {
    // Unregistering before the reset keeps file_, which outlives this body, from holding a pointer
    // to the destroyed index list.
    file_.RemoveObserver(indexes_.get());
    indexes_.reset();
}

void TReliabilityTable::RebuildTag(const char* name) {
    for (const TReliabilityTag& tag : kReliabilityTags) {
        // An unknown name matches no entry and leaves the index untouched.
        if (std::string(tag.name) != name) continue;
        // All tags are closed before AddIndexTag rewrites the index file and reopened afterwards.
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
    // A missing or extra tag is reported only as the bare count, e.g. "3 tags".
    if (cdx.TagCount() != static_cast<int>(std::size(kReliabilityTags))) {
        problems.push_back(std::to_string(cdx.TagCount()) + " tags");
    }
    return problems;
}
