#pragma once
// The index files open on one table, in slots 1 to 63, and the upkeep of
// their tags: as the record layer's observer it brings every tag of every
// open file in step with each appended or updated record.
//
// An update compares the record's key and FOR result before and after the
// change per tag; only changed tags are touched: the old entry is removed
// and the new one inserted among equal keys by record number. A unique tag
// does not take a key it already holds. A change of the deletion flag alone
// changes no index. In shared files every file is locked around the key
// updates ("Could not lock indexes for Table %s" when one refuses; the
// locks taken so far are released).
//
// Each file opened carries a clean-close mark (TCdxCleanClose). A file that
// a writer left without closing is checked at open (CdxCrashCheck) and
// raises "Index file %s is corrupted" when its tags are out of step with the
// table, so that the caller's repair rebuilds them. A write whose keys could
// not be entered (a refused lock, an expression error) marks the file out of
// step: until a reindex here, the next open checks every tag completely and
// raises the same error while one is out of step (so a repair that rebuilds
// the tags one by one with AddIndexTag clears the mark too). An open for
// writing first finishes a reindex that a crash cut short, from the tag
// definitions it noted beside the file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index/CdxCleanClose.h"
#include "engine/table/RecordObserver.h"

class TCdxFile;
class TCdxTag;
class TIndexKeyCompiler;
class TIndexRecordSource;

class TCdxIndexList : public TRecordObserver {
public:
    static constexpr int kMaxFiles = 63;

    TCdxIndexList(TIndexRecordSource& source, TIndexKeyCompiler& compiler);
    ~TCdxIndexList() override;

    // The check at open after a crash; the repair turns it off to open the
    // files it is about to rebuild.
    bool checkAfterCrash = true;

    // Opens an index file into the next slot. "Index file %s already open"
    // for a file open here already, "Too many index files open on Table %s"
    // past 63 files, and the errors of TCdxFile::Open.
    TCdxFile& Open(const std::string& fileName, bool shared, bool readWrite);
    void CloseAll();
    int FileCount() const { return static_cast<int>(files_.size()); }
    TCdxFile& File(int i) { return *files_[static_cast<size_t>(i)]; }

    // The tag of that name (trimmed, any case) in the first slot that holds
    // one. "Cannot find index tag %s".
    TCdxTag& FindTag(std::string_view name);

    // Rebuilds every tag of every open file.
    void Reindex();

    // A batch of record writes: every file's clean-close mark says so once
    // for the batch instead of around each record (CdxCleanClose.h).
    void BeginBatch();
    void EndBatch();

    void RecordWriting(int recNo) override;
    void RecordAppended(int recNo, std::string_view record) override;
    void RecordUpdated(int recNo, std::string_view oldRecord, std::string_view newRecord) override;

private:
    void UpdateKeys(int recNo, const std::string_view* oldRecord, std::string_view newRecord);
    void KeysWritten(int recNo, const std::string_view* oldRecord, std::string_view newRecord);
    bool InStepAfterCrash(TCdxFile& file, const TCdxCleanClose::TLeftOver& leftOver);
    // Rebuilds the tags a reindex cut short left out of file (CdxReindexNote.h).
    void FinishCutShortReindex(TCdxFile& file);

    TIndexRecordSource& source_;
    TIndexKeyCompiler& compiler_;
    std::vector<std::unique_ptr<TCdxFile>> files_;
    std::vector<std::unique_ptr<TCdxCleanClose>> marks_;  // one per file
};

// Whether indexFileName is the table's structural index: same folder, same
// name, extension ".cdx" (names compared ignoring case). Opening it sets bit
// 0 of the table's header flags, which is the record layer's business.
bool IsStructuralIndexOf(const std::string& tableFileName, const std::string& indexFileName);
