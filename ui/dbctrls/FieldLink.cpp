/*
 * Keeps the field link's state: the resolved field, a modified flag for pending input, and a
 * writing_ flag. The writing_ flag silences record-change notices while the link itself enters
 * edit state or writes. Dataset notifications resolve the field again and call Reset, which clears
 * pending input and asks the editor to redisplay.
 */
#include "ui/dbctrls/FieldLink.h"

#include "engine/data/Field.h"

void TFieldLink::SetFieldName(const std::string& name) {
    fieldName_ = name;
    FindField();
    Reset();
}

void TFieldLink::FindField() {
    TDataSet* dataSet = DataSet();
    // nullptr whenever the link is inactive, has no dataset or has an empty field name.
    field_ = Active() && dataSet != nullptr && !fieldName_.empty() ? dataSet->FindField(fieldName_)
                                                                   : nullptr;
}

bool TFieldLink::BeginInput() {
    if (field_ == nullptr || field_->ReadOnly()) return false;
    if (!Editing()) {
        // The record shown again on entering edit state would drop the
        // input just typed.
        writing_ = true;
        try {
            Edit();
        } catch (...) {
            writing_ = false;
            throw;
        }
        writing_ = false;
    }
    // Edit can return without entering edit state, so the state is checked again rather than
    // assumed.
    if (!Editing()) return false;
    modified_ = true;
    return true;
}

void TFieldLink::UpdateRecord() {
    if (!modified_ || field_ == nullptr || !Editing()) return;
    writing_ = true;
    try {
        if (OnUpdateData) OnUpdateData();
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
    modified_ = false;
    // Redisplay runs after writing_ is cleared, because the record-change notice caused by the
    // write itself was ignored.
    if (OnDataChange) OnDataChange();
}

void TFieldLink::Reset() {
    modified_ = false;
    if (OnDataChange) OnDataChange();
}

void TFieldLink::ActiveChanged() {
    FindField();
    Reset();
    if (OnStateChange) OnStateChange();
}

void TFieldLink::EditingChanged() {
    if (OnStateChange) OnStateChange();
}

void TFieldLink::LayoutChanged() {
    FindField();
    RecordChanged(nullptr);
}

void TFieldLink::RecordChanged(TField* field) {
    // The editor's own write shows its value once it is done.
    if (writing_) return;
    if (field == nullptr || field == field_) Reset();
}

void TFieldLink::UpdateData() {
    UpdateRecord();
}
