// The table and index locks of a batch of record writes.
#include "engine/data/TableWriteBatch.h"

#include "engine/data/TableHandler.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/table/DbfRecordFile.h"

// Takes the table lock, then each index file's update lock, then the batch mark. A refusal or
// throw releases whatever was taken, so Held() stays false. An inactive file, or a table already
// locked by this handle, leaves everything alone, so this batch never unlocks a lock it did not
// take.
TTableWriteBatch::TTableWriteBatch(TTableHandler& handler) : handler_(handler) {
    TDbfRecordFile& file = handler_.File();
    if (!file.Active() || file.TableLocked() || !file.LockTable()) return;
    tableLocked_ = true;
    try {
        TCdxIndexList& indexes = handler_.Indexes();
        // indexesLocked_ counts the files locked so far. If file 2 refuses, Release ends the
        // updates on files 1 and 0 only.
        for (; indexesLocked_ < indexes.FileCount(); ++indexesLocked_) {
            if (!indexes.File(indexesLocked_).BeginUpdate()) {
                Release();
                return;
            }
        }
        indexes.BeginBatch();
        marked_ = true;
    } catch (...) {
        Release();
        throw;
    }
}

TTableWriteBatch::~TTableWriteBatch() {
    Release();
}

// Undoes the steps in reverse order. Each flag is cleared before its step, so a second call does
// nothing. Exceptions are swallowed because this runs from the destructor.
void TTableWriteBatch::Release() noexcept {
    TCdxIndexList& indexes = handler_.Indexes();
    if (marked_) {
        marked_ = false;
        try {
            indexes.EndBatch();
        } catch (...) {
        }
    }
    while (indexesLocked_ > 0) {
        --indexesLocked_;
        try {
            // Skips positions at or beyond the current file count.
            if (indexesLocked_ < indexes.FileCount()) indexes.File(indexesLocked_).EndUpdate();
        } catch (...) {
        }
    }
    if (tableLocked_) {
        tableLocked_ = false;
        try {
            handler_.File().UnlockTable();
        } catch (...) {
        }
    }
}
