// Changing records: Edit, Insert, Append, Post, Cancel, Delete.

#include "engine/data/DataSet.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"

// Throws unless the dataset is active and in edit, insert or set-key state; Post and UpdateRecord
// call this before they touch the record.
void TDataSet::CheckEditModes() const {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
        throw EDatabaseError("Dataset not in edit or insert mode");
}

void TDataSet::CheckCanModify() const {
    if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
}

// Only fields that are required, writable and not calculated are checked, and the first null one
// stops Post, so InternalPost never runs with such a field empty.
void TDataSet::CheckRequiredFields() const {
    for (const auto& field : fields_) {
        if (field->Required() && !field->ReadOnly() && !field->Calculated() && field->IsNull())
            throw EDatabaseError(
                FormatMessage("Field '%s' must have a value", field->DisplayName().c_str()));
    }
}

void TDataSet::Edit() {
    CheckActive();
    // Calling Edit again while editing or inserting keeps the pending changes rather than starting
    // over.
    if (state_ == dsEdit || state_ == dsInsert) return;
    // An empty dataset has no record to edit, so Edit turns into inserting a new one.
    if (!hasRecord_) {
        Insert();
        return;
    }
    // Here the state is browse or set-key, and CheckBrowseMode ends a set-key state through Post
    // before editing starts.
    CheckBrowseMode();
    CheckCanModify();
    CallEvent(BeforeEdit);
    InternalEdit();
    // Cleared after InternalEdit so that only later field changes count; CheckBrowseMode uses this
    // flag to choose between Post and Cancel.
    modified_ = false;
    SetState(dsEdit);
    // Editing re-reads the record, which may have changed meanwhile.
    CalculateFields();
    DataEvent(TDataEvent::RecordChange);
    CallEvent(AfterEdit);
}

void TDataSet::Insert() {
    BeginInsertAppend(false);
}

void TDataSet::Append() {
    BeginInsertAppend(true);
}

void TDataSet::BeginInsertAppend(bool append) {
    CheckBrowseMode();
    CheckCanModify();
    CallEvent(BeforeInsert);
    CallEvent(BeforeScroll);
    // The cursor flags are saved here so that Cancel, or a failure below, can put them back as
    // they were before the insert.
    insertHadRecord_ = hasRecord_;
    insertBof_ = bof_;
    insertEof_ = eof_;
    InternalInsert(append);
    SetState(dsInsert);
    // If a calculation or the OnNewRecord handler throws, the new record is dropped, the saved
    // flags return and the state goes back to browse before rethrowing, so a failed insert never
    // leaves the dataset in insert state.
    try {
        CalculateFields();
        CallEvent(OnNewRecord);
        CalculateFields();
    } catch (...) {
        InternalCancel();
        hasRecord_ = insertHadRecord_;
        bof_ = insertBof_;
        eof_ = insertEof_;
        SetState(dsBrowse);
        calcFresh_ = false;
        // An error here is swallowed so that the original exception is the one rethrown.
        try {
            FinishFetch();
        } catch (...) {
        }
        DataEvent(TDataEvent::DataSetChange);
        throw;
    }
    modified_ = false;
    // A fresh record sits at neither end of the data.
    bof_ = eof_ = false;
    DataEvent(TDataEvent::DataSetChange);
    CallEvent(AfterInsert);
    CallEvent(AfterScroll);
}

void TDataSet::Post() {
    CheckEditModes();
    // In set-key state Post only leaves that state; the key buffer is never written to the table.
    if (state_ == dsSetKey) {
        SetState(dsBrowse);
        return;
    }
    // UpdateRecord comes first so the links can push pending control input into the fields before
    // BeforePost and the required-field check see them.
    UpdateRecord();
    CallEvent(BeforePost);
    CheckRequiredFields();
    InternalPost();
    modified_ = false;
    // The posted record now exists even if the dataset was empty when the insert began.
    hasRecord_ = true;
    bof_ = eof_ = false;
    SetState(dsBrowse);
    calcFresh_ = false;
    FinishFetch();
    DataEvent(TDataEvent::DataSetChange);
    CallEvent(AfterPost);
}

void TDataSet::Cancel() {
    // In set-key state, Cancel just returns to browse.
    if (state_ == dsSetKey) {
        SetState(dsBrowse);
        DataEvent(TDataEvent::DataSetChange);
        return;
    }
    // In browse or inactive state there is nothing to cancel, and no events fire.
    if (state_ != dsEdit && state_ != dsInsert) return;
    CallEvent(BeforeCancel);
    // This is read before InternalCancel and SetState change state_.
    const bool inserting = state_ == dsInsert;
    InternalCancel();
    if (inserting) {
        hasRecord_ = insertHadRecord_;
        bof_ = insertBof_;
        eof_ = insertEof_;
    }
    modified_ = false;
    SetState(dsBrowse);
    calcFresh_ = false;
    FinishFetch();
    DataEvent(TDataEvent::DataSetChange);
    CallEvent(AfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    // A record that is still being inserted or keyed has not been posted, so deleting it only
    // cancels it.
    if (state_ == dsInsert || state_ == dsSetKey) {
        Cancel();
        return;
    }
    if (!hasRecord_) throw EDatabaseError("Cannot perform this operation on an empty dataset");
    CheckCanModify();
    DataEvent(TDataEvent::CheckBrowseMode);
    CallEvent(BeforeDelete);
    CallEvent(BeforeScroll);
    // Pending edits are thrown away before the record is removed.
    if (state_ == dsEdit) {
        InternalCancel();
        modified_ = false;
        SetState(dsBrowse);
    }
    InternalDelete();
    // After deleting, the cursor takes the next accepted record or, failing that, the prior one;
    // if neither exists the dataset is empty and both bof_ and eof_ become true.
    hasRecord_ = FetchNext() || FetchPrior();
    bof_ = eof_ = !hasRecord_;
    FinishFetch();
    DataEvent(TDataEvent::DataSetChange);
    CallEvent(AfterDelete);
    CallEvent(AfterScroll);
}

// Ends any editing: a modified edit or insert record is posted, an unmodified one is cancelled,
// and set-key state is left through Post. If Post throws, for example on a required field, the
// exception stops the caller's operation too.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(TDataEvent::CheckBrowseMode);
    switch (state_) {
        case dsEdit:
        case dsInsert:
            // UpdateRecord runs before modified_ is read, so input still held by controls counts
            // as a change.
            UpdateRecord();
            if (modified_) {
                Post();
            } else {
                Cancel();
            }
            break;
        case dsSetKey:
            Post();
            break;
        default:
            break;
    }
}

void TDataSet::UpdateRecord() {
    CheckEditModes();
    DataEvent(TDataEvent::UpdateRecord);
}

// Turning set-key on first settles any pending edit; turning it off only acts when the state is
// set-key.
void TDataSet::SetKeyState(bool on) {
    if (on) {
        CheckBrowseMode();
        SetState(dsSetKey);
    } else if (state_ == dsSetKey) {
        SetState(dsBrowse);
    }
}
