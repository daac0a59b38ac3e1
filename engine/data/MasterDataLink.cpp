/*
 * Keeps the resolved list of master fields in step with the link's active state and the field
 * names. Master changes reach the detail through two callbacks: OnMasterChange while fields are
 * resolved, OnMasterDisable otherwise.
 */
#include "engine/data/MasterDataLink.h"

#include <algorithm>

#include "engine/data/DataSource.h"
#include "engine/base/Exception.h"

void TMasterDataLink::SetFieldNames(const std::string& names) {
    fieldNames_ = names;
    ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
    fields_.clear();
    // The list is rebuilt on every activation and layout change, so it only holds fields of the
    // current layout.
    if (Active()) fields_ = DataSet()->GetFieldList(fieldNames_);
    if (Active() && !fields_.empty()) {
        // An active link with no resolved fields counts as disabled, just like an inactive one.
        if (OnMasterChange) OnMasterChange();
    } else {
        if (OnMasterDisable) OnMasterDisable();
    }
}

void TMasterDataLink::RecordChanged(TField* field) {
    // Changes made while the master edits search keys are ignored. A null field means the whole
    // record changed, so it always notifies.
    if (DataSource()->State() == dsSetKey || fields_.empty()) return;
    if (field != nullptr && std::find(fields_.begin(), fields_.end(), field) == fields_.end())
        return;
    if (OnMasterChange) OnMasterChange();
}

void TMasterDataLink::CheckBrowseMode() {
    // Only an active detail is asked to leave edit mode.
    if (detail_.Active()) detail_.CheckBrowseMode();
}

void TMasterDataLink::CheckDataSource(TDataSource* source) {
    if (source->IsLinkedTo(&detail_)) throw EDatabaseError("Circular datalinks are not allowed");
}
