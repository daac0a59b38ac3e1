#pragma once
// The table handler under TDbfDataSet: one open table file with its memo
// file, the index files open on it, the active tag and its key range, the
// record filter and its bitmap, and the cursor that moves over the records
// the dataset shows.
//
// Visibility. A record is visible when it is not marked deleted (unless
// useDeleted), the filter (when active) accepted it, and, in tag order, the
// active tag holds it inside the key range. The filter's answers are kept in
// a bitmap computed once with the record layer's chunked scan and kept
// current after every write through this table (the handler observes the
// record layer like the index list does); records added by others beyond the
// bitmap are evaluated as they are read, and CheckChangedByOthers()
// recomputes the bitmap when the table changed behind our back.
//
// Cursor. The handler stands before the first record (Bof), on a record
// (the record layer's current record) or after the last (Eof). In tag order
// the tag's own cursor is kept in step lazily: after a jump by record number
// or a write, the next move first puts the tag cursor back on the current
// record's entry (TCdxTag::GoToEntry), so moves stay O(log n).
//
// Rows. For grids the handler keeps, on demand, the list of visible record
// numbers in the current order (Rows()); it survives writes that change
// neither the visibility nor the active tag's key of the written record, so
// a quantity typed into the grid does not make the next paint rebuild it.
//
// Errors are the record, index and expression layers' own; the dataset turns
// its own situations into database errors. Single-threaded.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index/CdxIndexList.h"
#include "engine/index/DbfIndexSource.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/expr/ExpUserLink.h"
#include "engine/table/RecordObserver.h"

class TCdxTag;
class TExpHandler;

class TTableHandler : private TRecordObserver {
public:
    struct TOptions {
        bool shared = true;
        bool readWrite = true;
        std::string encryptionKey;
        TLockProtocol protocol = TLockProtocol::Default;
        bool translateASCII = true;
        bool autoFlush = false;
        int32_t userId = 0;
    };

    // Opens the table file (the record layer's errors pass through).
    TTableHandler(const std::string& path, const TOptions& options);
    ~TTableHandler() override;
    TTableHandler(const TTableHandler&) = delete;
    TTableHandler& operator=(const TTableHandler&) = delete;

    TDbfRecordFile& File() { return file_; }
    const TDbfRecordFile& File() const { return file_; }
    // The expression registry of the table: fields and table functions.
    TExpUserLink& Link() { return *link_; }
    TCdxIndexList& Indexes() { return *indexes_; }
    TIndexRecordSource& Source() { return *source_; }
    TIndexKeyCompiler& Compiler() { return *compiler_; }

    bool TranslateASCII() const { return link_->TranslateASCII(); }
    void SetTranslateASCII(bool value);
    bool AutoFlush() const { return file_.autoFlush; }
    void SetAutoFlush(bool value) { file_.autoFlush = value; }
    bool UseDeleted() const { return useDeleted_; }
    void SetUseDeleted(bool value);

    // --- Index files and the active tag ----------------------------------
    // Opens one index file (already resolved); sets the structural index
    // flag of the table header when it is the table's own ".cdx".
    void OpenIndexFile(const std::string& path);
    // Deactivates the tag and closes every index file.
    void CloseIndexFiles();
    // "" selects physical order; otherwise "Cannot find index tag %s".
    // The old tag's key range is removed. The cursor is not moved.
    void SelectTag(std::string_view name);
    TCdxTag* ActiveTag() const { return active_; }
    // The table fields (0-based) the tag's key expression uses, in order.
    const std::vector<int>& TagFields(TCdxTag& tag);
    // The tag's full key of a record buffer; inTag tells whether the tag's
    // FOR expression accepts the record.
    std::string RecordKey(TCdxTag& tag, const char* record, int recNo, bool* inTag = nullptr);

    // --- Filter ------------------------------------------------------------
    // Compiles the text (stored bytes) with the compare options, checks on
    // one record that it gives a Boolean ("Filter expression must return
    // boolean result", as EDbfExpression; the previous filter stays) and
    // computes the bitmap. Does not change FilterActive().
    void SetFilter(std::string_view text, bool caseInsensitive, bool partialCompare);
    void ClearFilter();
    bool HasFilter() const { return filter_ != nullptr; }
    // Same text and options as the compiled filter.
    bool SameFilter(std::string_view text, bool caseInsensitive, bool partialCompare) const;
    bool FilterActive() const { return filterActive_ && filter_ != nullptr; }
    void SetFilterActive(bool value);
    // The filter's answer for record recNo from the bitmap (true without a filter).
    bool FilterBit(int recNo);

    // --- Key range -----------------------------------------------------------
    // Bounds are search keys of the active tag (CdxSearchKey). REQUIRES: a tag.
    void SetRange(std::string low, std::string high, bool highByPrefix);
    // A range nothing is inside (a master without records).
    void SetEmptyRange();
    void ClearRange();
    bool HasRange() const;
    bool EmptyRange() const { return emptyRange_; }

    // --- Cursor -------------------------------------------------------------
    bool First();
    bool Last();
    bool Next();
    bool Prior();
    // Reads record recNo, visible or not, and stands on it. REQUIRES: 1..count.
    void GoTo(int recNo);
    // Stands on recNo whose entry the active tag's cursor already stands on.
    void GoToTagEntry(int recNo);
    // Before the first record: the next Next goes to the first visible one.
    void GoBof();
    bool OnRecord() const { return pos_ == TPos::On; }
    int RecNo() const { return file_.RecNo(); }
    // The tag cursor no longer stands on the current record (after a write).
    void CurrentRecordWritten() { tagSynced_ = false; }

    // Deleted flag and filter of a record buffer (not range or tag).
    bool IsVisible(int recNo, const char* record);
    // Visible, and in tag order held by the active tag inside the range.
    bool IsVisibleInOrder(int recNo, const char* record);

    // Search on the active tag (REQUIRES: one) for a search key made with
    // CdxSearchKey; skips invisible records. Found, or not found with near
    // while a record follows: recNo is that record. The handler's cursor is
    // not moved; GoToTagEntry(recNo) stands on the result.
    bool Seek(std::string_view searchKey, bool exact, bool nearPos, int& recNo);
    // The same on any open tag (Locate).
    bool SeekOn(TCdxTag& tag, std::string_view searchKey, bool exact, int& recNo);

    // --- Rows ------------------------------------------------------------------
    // Visible record numbers in the current order.
    const std::vector<int>& Rows();
    // Position of recNo in Rows(), -1 when it is not visible.
    int RowOf(int recNo);
    void InvalidateRows() {
        rowsValid_ = false;
        rowIndexValid_ = false;
    }

    // Walks the visible records in the current order with their bytes;
    // visit returns false to stop. The cursor does not move.
    void ForEachVisible(const std::function<bool(int recNo, const char* record)>& visit);

    // --- Table-wide operations --------------------------------------------------
    // Re-reads the header of a shared table; when another program changed
    // it, recomputes the filter bitmap and forgets the rows. True then.
    bool CheckChangedByOthers();
    // Pack (with Reindex when records were removed) and Zap with Reindex.
    // The cursor stands before the first record afterwards.
    int Pack(const std::function<void(int, int)>& progress);
    void Zap();
    // Flushes the index files.
    void FlushIndexes();

private:
    enum class TPos { Bof, On, Eof };

    void RecordAppended(int recNo, std::string_view record) override;
    void RecordUpdated(int recNo, std::string_view oldRecord, std::string_view newRecord) override;

    bool EvaluateFilter(TExpHandler& filter, int recNo, const char* record);
    // The filter's answers and the deletion flags of records 1..count, from
    // one chunked scan.
    void BuildBitmap(TExpHandler& filter, std::vector<uint64_t>& bits,
                     std::vector<uint64_t>& deleted, int& count);
    void SetBit(int recNo, bool value, bool deleted);
    bool Bit(int recNo) const {
        return (bits_[static_cast<size_t>(recNo - 1) >> 6] >> ((recNo - 1) & 63)) & 1;
    }
    bool DeletedBit(int recNo) const {
        return (deletedBits_[static_cast<size_t>(recNo - 1) >> 6] >> ((recNo - 1) & 63)) & 1;
    }
    // Next (previous) record number >= from (<= from) whose bit is set;
    // bitCount_ + 1 (0) when none.
    int NextSetBit(int from) const;
    int PrevSetBit(int from) const;
    // Visible by number: bitmap first, then the record read and checked.
    bool VisibleByNumber(int recNo);
    // The same without moving the current record: the record is read into
    // buffer (record length bytes).
    bool VisibleOnDisk(int recNo, char* buffer);

    bool PhysicalNext(int from);
    bool PhysicalPrior(int from);
    bool TagStep(bool next);
    // Puts the tag cursor on the current record's entry; true when the tag
    // holds it.
    bool SyncTag();
    // Whether a record (with key) would be a row in the current order.
    bool RowMember(int recNo, const char* record, bool visible);

    TDbfRecordFile file_;
    // Made once the file is open: the link registers the table's fields.
    std::unique_ptr<TExpUserLink> link_;
    std::unique_ptr<TDbfIndexRecordSource> source_;
    std::unique_ptr<TDbfIndexKeyCompiler> compiler_;
    std::unique_ptr<TCdxIndexList> indexes_;

    TCdxTag* active_ = nullptr;
    std::map<TCdxTag*, std::vector<int>> tagFields_;
    bool emptyRange_ = false;
    bool useDeleted_ = false;

    TPos pos_ = TPos::Bof;
    bool tagSynced_ = false;

    std::unique_ptr<TExpHandler> filter_;
    std::string filterText_;
    bool filterCaseInsensitive_ = false;
    bool filterPartial_ = true;
    bool filterActive_ = false;
    std::vector<uint64_t> bits_;
    std::vector<uint64_t> deletedBits_;  // deletion flags as of the bitmap's records
    int bitCount_ = 0;

    std::vector<int> rows_;
    bool rowsValid_ = false;
    std::vector<int> rowIndex_;
    bool rowIndexValid_ = false;

    std::vector<char> scratch_;
    std::string keyOld_;
    std::string keyNew_;
};
