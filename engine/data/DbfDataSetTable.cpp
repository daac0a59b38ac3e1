// TDbfDataSet: editing, the record filter, and the table-wide operations
// (AddIndexTag, PackTable, ZapTable, FlushTable).

#include <filesystem>

#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxTag.h"
#include "engine/data/DbfDataSet.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/base/Exception.h"
#include "engine/text/FileNameCase.h"
#include "engine/base/MessageFormat.h"
#include "engine/data/TableHandler.h"

namespace fs = std::filesystem;

// --- Editing -----------------------------------------------------------------------

void TDbfDataSet::InternalEdit() {
    CheckNotBusy();
    // The lock taken here stays held through editing; InternalPost or InternalCancel releases it
    // and clears recordLocked_.
    TDbfRecordFile& file = handler_->File();
    const int recNo = file.RecNo();
    if (!file.LockRecord(recNo)) throw EDatabaseError("Record is locked by another user");
    recordLocked_ = true;
    // If the re-read fails, the lock is released and the flag cleared before rethrowing, so no
    // record is left locked after a failed Edit.
    try {
        // Another user may have changed the record since we read it.
        file.ReRead();
    } catch (...) {
        file.UnlockRecord();
        recordLocked_ = false;
        throw;
    }
}

void TDbfDataSet::InternalInsert(bool /*append*/) {
    CheckNotBusy();
    // Records are always added at the end of the table; Insert and Append
    // differ only in where the framework shows the new row.
    insertOnRecord_ = handler_->OnRecord() && !IsEmpty();
    insertFrom_ = handler_->RecNo();
    // Clears the record buffer so the new row starts with blank fields.
    handler_->File().BlankRecord();
}

void TDbfDataSet::InternalPost() {
    CheckNotBusy();
    TDbfRecordFile& file = handler_->File();
    // Edit writes the buffer back over the current record in place, then releases the lock
    // InternalEdit took.
    if (State() == dsEdit) {
        file.Update(file.RecNo());
        if (recordLocked_) {
            file.UnlockRecord();
            recordLocked_ = false;
        }
        handler_->CurrentRecordWritten();
        return;
    }
    // Insert writes a new record at the end; Append returns its number so the cursor can move onto
    // it.
    const int recNo = file.Append();
    handler_->GoTo(recNo);
}

void TDbfDataSet::InternalCancel() {
    // Cancel may run on a dataset whose handler is gone; it then has nothing to undo.
    if (!handler_) return;
    TDbfRecordFile& file = handler_->File();
    // Errors while repositioning or re-reading are swallowed so that Cancel always finishes and
    // the lock is always released.
    try {
        if (State() == dsInsert) {
            if (insertOnRecord_) {
                handler_->GoTo(insertFrom_);
            } else {
                handler_->GoBof();
            }
        } else {
            file.ReRead();
        }
    } catch (...) {
    }
    if (recordLocked_) {
        try {
            file.UnlockRecord();
        } catch (...) {
        }
        recordLocked_ = false;
    }
}

void TDbfDataSet::InternalDelete() {
    CheckNotBusy();
    TDbfRecordFile& file = handler_->File();
    const int recNo = file.RecNo();
    // The lock covers only the delete itself and is released on every path. Database errors pass
    // through unchanged; any other failure becomes "Cannot delete the record".
    if (!file.LockRecord(recNo)) throw EDatabaseError("Record is locked by another user");
    try {
        file.ReRead();
        file.MarkDeleted();
    } catch (const EDatabaseError&) {
        file.UnlockRecord();
        throw;
    } catch (...) {
        file.UnlockRecord();
        throw EDatabaseError("Cannot delete the record");
    }
    file.UnlockRecord();
}

void TDbfDataSet::Recall() {
    BeginOperation();
    // Recalling needs a current record. Any failure after the lock is taken is reported as "Cannot
    // recall the record".
    if (IsEmpty() || !handler_->OnRecord()) throw EDatabaseError("Cannot recall the record");
    TDbfRecordFile& file = handler_->File();
    const int recNo = file.RecNo();
    if (!file.LockRecord(recNo)) throw EDatabaseError("Record is locked by another user");
    try {
        file.ReRead();
        file.Recall();
    } catch (...) {
        file.UnlockRecord();
        throw EDatabaseError("Cannot recall the record");
    }
    file.UnlockRecord();
    // Reloads the shown row so it reflects the cleared deleted flag.
    Refresh();
}

bool TDbfDataSet::IsDeleted() const {
    // False with no handler, an empty table, or no current record, so it is safe to ask at any
    // position.
    return handler_ && !IsEmpty() && handler_->OnRecord() && handler_->File().Deleted();
}

// --- Set-key state --------------------------------------------------------------------

void TDbfDataSet::SetKey() {
    BeginOperation();
    if (handler_->ActiveTag() == nullptr) {
        throw EDatabaseError("No index is assigned for Find operation");
    }
    TDbfRecordFile& file = handler_->File();
    // Fills the key buffer with a blank record; fields written while in set-key state land here,
    // and GotoKey builds the search key from it.
    BlankRecordBuffer(file.Fields().data(), file.FieldCount(), keyBuffer_.data(),
                      file.RecordLength());
    SetKeyState(true);
}

bool TDbfDataSet::GotoKey() {
    CheckActive();
    CheckNotBusy();
    TCdxTag* tag = handler_->ActiveTag();
    if (tag == nullptr) throw EDatabaseError("No index is assigned for Find operation");
    // The key is built from the key buffer before set-key state ends, so GotoKey leaves that state
    // even when nothing is found.
    const std::string key = handler_->RecordKey(*tag, keyBuffer_.data(), 0);
    SetKeyState(false);
    const std::string search =
        tag->KeyType() == 'C' ? std::string(key.data(), key.find_last_not_of(' ') + 1) : key;
    int recNo = 0;
    // Not finding a match, or finding record number 0, means no record to show.
    if (!handler_->Seek(search, true, false, recNo) || recNo == 0) return false;
    ShowRecord(recNo, true);
    return true;
}

// --- Filter ----------------------------------------------------------------------------

bool TDbfDataSet::FilterOn() const {
    return Filtered() && !filter_.empty();
}

void TDbfDataSet::CompileFilter() {
    const std::string text = ToStored(filter_);
    // foCaseInsensitive set means case-insensitive matching; foNoPartialCompare absent means
    // partial comparison is allowed.
    const bool caseInsensitive = (filterOptions_ & foCaseInsensitive) != 0;
    const bool partial = (filterOptions_ & foNoPartialCompare) == 0;
    try {
        handler_->SetFilter(text, caseInsensitive, partial);
    } catch (const EDbfExpression& e) {
        // Only the boolean-result error is turned into EDatabaseError; any other expression error
        // propagates as its own type.
        if (std::string(e.what()) == "Filter expression must return boolean result") {
            throw EDatabaseError(e.what());
        }
        throw;
    }
}

void TDbfDataSet::SetFilter(const std::string& value) {
    // A closed dataset only remembers the text; it is compiled once the dataset is active and
    // filtering is switched on.
    if (!Active()) {
        filter_ = value;
        return;
    }
    BeginOperation();
    // An empty text removes the filter from the handler. The dataset moves to the first record
    // only when filtering was on, since only then can the visible rows change.
    if (value.empty()) {
        filter_.clear();
        handler_->ClearFilter();
        handler_->SetFilterActive(false);
        if (Filtered()) First();
        return;
    }
    if (!Filtered()) {
        // Compiled when filtering is switched on.
        filter_ = value;
        return;
    }
    const std::string previous = filter_;
    filter_ = value;
    try {
        CompileFilter();
    } catch (...) {
        // On a compile failure the previous text is restored, so filter_ keeps matching the filter
        // the handler still holds.
        filter_ = previous;
        throw;
    }
    handler_->SetFilterActive(true);
    First();
}

void TDbfDataSet::SetFilterOptions(TFilterOptions value) {
    if (value == filterOptions_) return;
    const TFilterOptions previous = filterOptions_;
    // Stored before compiling because CompileFilter reads filterOptions_; restored if compiling
    // fails.
    filterOptions_ = value;
    if (!Active() || !FilterOn()) return;
    BeginOperation();
    try {
        CompileFilter();
    } catch (...) {
        filterOptions_ = previous;
        throw;
    }
    First();
}

void TDbfDataSet::SetFiltered(bool value) {
    if (value == Filtered()) return;
    if (Active()) {
        BeginOperation();
        if (value && !filter_.empty()) {
            const bool caseInsensitive = (filterOptions_ & foCaseInsensitive) != 0;
            const bool partial = (filterOptions_ & foNoPartialCompare) == 0;
            // The bitmap of the same filter is still current.
            if (!handler_->SameFilter(ToStored(filter_), caseInsensitive, partial)) {
                CompileFilter();
            }
        }
        // The handler filters only when it actually has a compiled filter; an empty filter_ turns
        // filtering on in the dataset but not in the handler.
        handler_->SetFilterActive(value && handler_->HasFilter());
    }
    TDataSet::SetFiltered(value);
}

// --- Table-wide operations ---------------------------------------------------------------

void TDbfDataSet::AddIndexTag(const std::string& file, const std::string& tag, bool descending,
                              bool duplicates, const std::string& forExpression,
                              const std::string& keyExpression) {
    BeginOperation();
    const std::string path = IndexFilePath(file);
    {
        TBusyScope busy(*this, TDbfBusy::BuildingIndex);
        // The index files are closed before the tag is written into the file at path.
        handler_->CloseIndexFiles();
        try {
            ::AddIndexTag(path, ToStored(tag), ToStored(keyExpression), ToStored(forExpression),
                          duplicates, descending, handler_->File().Shared(), handler_->Compiler(),
                          handler_->Source());
        } catch (...) {
            try {
                // After a failed build the index files are reopened. If even that fails, the
                // active index name is cleared. The busy state is reset and the cursor moved to
                // the first record before the error is rethrown.
                ReopenIndexFiles();
            } catch (...) {
                indexName_.clear();
            }
            busy_ = TDbfBusy::None;
            First();
            throw;
        }
        // The new tag is reached through the index files: the file joins them.
        bool listed = false;
        for (const std::string& name : indexFiles_) {
            std::error_code ec;
            // With the error_code overload, a path that cannot be resolved compares as not
            // equivalent instead of throwing.
            if (fs::equivalent(IndexFilePath(name), path, ec)) listed = true;
        }
        if (!listed) indexFiles_.push_back(path);
        ReopenIndexFiles();
    }
    // Runs after the busy scope has ended, so ApplyMasterRange and First see the dataset as no
    // longer busy.
    ApplyMasterRange();
    First();
}

void TDbfDataSet::PackTable() {
    BeginOperation();
    TDbfRecordFile& file = handler_->File();
    // Packing rewrites the table, so it is refused while the file is opened shared.
    if (file.Shared()) {
        throw EDatabaseError(
            FormatMessage("%s requires full access to file %s", "Pack", file.FileName().c_str()));
    }
    // The record layer reports (0, total) first, (done, total) after each
    // record and (total, total) once more at the end.
    int lastDone = -1;
    handler_->Pack([&](int done, int total) {
        // The first report is Start, and a repeated (total, total) is End; everything between is
        // Progress. For 3 records: (0,3) Start, then (1,3), (2,3), (3,3) Progress, then (3,3) End.
        // An empty table gives (0,0) Start then (0,0) End.
        if (!OnStatus) return;
        TDbfStatus status = TDbfStatus::Progress;
        if (lastDone < 0) {
            status = TDbfStatus::Start;
        } else if (done == total && lastDone == total) {
            status = TDbfStatus::End;
        }
        lastDone = done;
        OnStatus(*this, status, done, total);
    });
    ApplyMasterRange();
    First();
}

void TDbfDataSet::ZapTable() {
    BeginOperation();
    TDbfRecordFile& file = handler_->File();
    if (file.Shared()) {
        throw EDatabaseError(
            FormatMessage("%s requires full access to file %s", "Zap", file.FileName().c_str()));
    }
    // Like Pack, Zap needs the file opened exclusively; afterwards the master range is reapplied
    // and the cursor reset.
    handler_->Zap();
    ApplyMasterRange();
    First();
}

void TDbfDataSet::FlushTable() {
    BeginOperation();
    TDbfRecordFile& file = handler_->File();
    // Re-reads the current record first, so the buffer matches the file before anything is
    // flushed.
    if (handler_->OnRecord() && !IsEmpty()) file.ReRead();
    // The header is rewritten only when the file is writable; the data and index files are flushed
    // in every case.
    if (file.ReadWrite()) {
        file.MarkHeaderDirty();
        file.WriteHeader();
    }
    file.FlushFiles();
    handler_->FlushIndexes();
}
