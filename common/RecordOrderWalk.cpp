/*
 * Saves the tag and the record before clearing the tag, and restores both on destruction.
 */
#include "common/RecordOrderWalk.h"

#include "common/DataSetHelpers.h"
#include "engine/data/DbfDataSet.h"

TRecordOrderWalk::TRecordOrderWalk(TDbfDataSet& table)
    : table_(table),
      tag_(table.IndexName()),
      position_(table.IsEmpty() ? TBookmark{} : table.GetBookmark()) {
    table_.SetIndexName("");
}

TRecordOrderWalk::~TRecordOrderWalk() {
    // Errors are swallowed because a destructor throwing during unwinding would end the program.
    try {
        CancelIfEditing(table_);
        table_.SetIndexName(tag_);
        if (!position_.empty() && table_.BookmarkValid(position_)) table_.GotoBookmark(position_);
    } catch (...) {
        // The walk's own error, if any, is the one to report.
    }
}
