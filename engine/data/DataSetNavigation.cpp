// Moving the cursor: First, Last, MoveBy, bookmarks, Refresh, counts.

#include "engine/data/DataSet.h"
#include "engine/base/Exception.h"

// Goes to the first physical position and, if AcceptRecord rejects that record, walks forward to
// the first accepted one; returns false when there is none.
bool TDataSet::FetchFirst() {
    calcFresh_ = false;
    if (!InternalFirst()) return false;
    return AcceptRecord() || FetchNext();
}

bool TDataSet::FetchLast() {
    calcFresh_ = false;
    if (!InternalLast()) return false;
    return AcceptRecord() || FetchPrior();
}

// Skips records that AcceptRecord rejects. When none is left it returns false with the cursor
// wherever InternalNext stopped, which is why MoveBy saves a bookmark before each step.
bool TDataSet::FetchNext() {
    while (InternalNext())
        if (AcceptRecord()) return true;
    calcFresh_ = false;
    return false;
}

bool TDataSet::FetchPrior() {
    while (InternalPrior())
        if (AcceptRecord()) return true;
    calcFresh_ = false;
    return false;
}

// The cursor has settled: give the calculated fields the values of the
// record it stands on.
void TDataSet::FinishFetch() {
    // With no record, every calculated value is reset to null.
    if (!hasRecord_) {
        std::fill(calcValues_.begin(), calcValues_.end(), TFieldValue());
        calcFresh_ = false;
        return;
    }
    // Calculated fields are recomputed only when stale; every move clears calcFresh_ so that this
    // recalculates for the new record.
    if (!calcFresh_) CalculateFields();
}

void TDataSet::First() {
    MoveToEnd(false);
}

void TDataSet::Last() {
    MoveToEnd(true);
}

void TDataSet::MoveToEnd(bool last) {
    CheckBrowseMode();
    CallEvent(BeforeScroll);
    try {
        hasRecord_ = last ? FetchLast() : FetchFirst();
    } catch (...) {
        // The cursor stands nowhere known: show nothing rather than a wrong record.
        hasRecord_ = false;
        bof_ = eof_ = true;
        FinishFetch();
        DataEvent(TDataEvent::DataSetChange);
        throw;
    }
    // First on data leaves bof_ true and eof_ false, Last leaves bof_ false and eof_ true, and an
    // empty dataset sets both to true.
    bof_ = !last || !hasRecord_;
    eof_ = last || !hasRecord_;
    FinishFetch();
    DataEvent(TDataEvent::DataSetChange);
    CallEvent(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    // A zero distance, an empty dataset, or moving past an end that is already flagged returns 0
    // without firing any scroll events.
    if (distance == 0 || !hasRecord_) return 0;
    if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    CallEvent(BeforeScroll);
    bof_ = eof_ = false;
    // Moves one record at a time so the count stops at the first missing one. For example,
    // MoveBy(5) with 3 records ahead goes back to the third, sets eof_ and returns 3.
    const int step = distance > 0 ? 1 : -1;
    int moved = 0;
    while (moved != distance) {
        // Running off the end must leave the cursor where it was, and the
        // records skipped on the way may have moved it anywhere.
        const TBookmark here = InternalGetBookmark();
        bool found = false;
        try {
            found = step > 0 ? FetchNext() : FetchPrior();
        } catch (...) {
            InternalGotoBookmark(here);
            calcFresh_ = false;
            try {
                FinishFetch();
            } catch (...) {
            }
            throw;
        }
        if (!found) {
            InternalGotoBookmark(here);
            calcFresh_ = false;
            (step > 0 ? eof_ : bof_) = true;
            break;
        }
        moved += step;
    }
    FinishFetch();
    // The number of records actually moved reaches the links as the event info.
    DataEvent(TDataEvent::DataSetScroll, &moved);
    CallEvent(AfterScroll);
    return moved;
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    calcFresh_ = false;
    // InternalRefresh reports whether a current record is still there; if not, the cursor goes to
    // the first accepted record.
    hasRecord_ = InternalRefresh();
    if (!hasRecord_) {
        hasRecord_ = FetchFirst();
        bof_ = true;
        eof_ = !hasRecord_;
    }
    FinishFetch();
    DataEvent(TDataEvent::DataSetChange);
}

TBookmark TDataSet::GetBookmark() const {
    // Returns an empty bookmark when there is no record, or when the current record is an insert
    // that has not been posted.
    if (!Active() || !hasRecord_ || state_ == dsInsert) return TBookmark();
    return InternalGetBookmark();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    // An empty bookmark is ignored, with no check and no events.
    if (bookmark.empty()) return;
    CheckBrowseMode();
    CallEvent(BeforeScroll);
    InternalGotoBookmark(bookmark);
    // The bookmark is taken to name an existing record; BookmarkValid can check it beforehand.
    hasRecord_ = true;
    bof_ = eof_ = false;
    calcFresh_ = false;
    FinishFetch();
    DataEvent(TDataEvent::DataSetChange);
    CallEvent(AfterScroll);
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
    return Active() && !bookmark.empty() && InternalBookmarkValid(bookmark);
}

int TDataSet::RecNo() const {
    // Returns -1 when inactive or without a record, but a record being inserted still asks
    // GetRecNo.
    if (!Active() || (!hasRecord_ && state_ != dsInsert)) return -1;
    return GetRecNo();
}

int TDataSet::RecordCount() const {
    CheckActive();
    return GetRecordCount();
}
