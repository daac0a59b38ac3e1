/*
 * Keeps a link registered in its data source's links_ list and turns the source's events into the
 * link's virtual notifications. SetDataSource and the destructor keep that list in step with
 * dataSource_. UpdateState derives active_ and editing_ from the source's State() and calls
 * ActiveChanged or EditingChanged only when a flag really changes. DataEvent dispatches everything
 * else, but only while the link is active.
 */
#include "engine/data/DataLink.h"

#include <algorithm>

#include "engine/data/DataSource.h"

TDataLink::~TDataLink() {
    if (dataSource_ != nullptr) {
        // Removing the link here means the source's list never holds a pointer to a destroyed
        // link.
        auto& links = dataSource_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == dataSource_) return;
    // CheckDataSource runs before the old source is left, so an exception from it keeps the link
    // on its previous source.
    if (source != nullptr) CheckDataSource(source);
    if (dataSource_ != nullptr) {
        auto& links = dataSource_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    dataSource_ = source;
    if (dataSource_ != nullptr) dataSource_->links_.push_back(this);
    // Recomputes the flags for the new source; detaching an active link turns state into
    // dsInactive and so calls ActiveChanged.
    UpdateState();
}

TDataSet* TDataLink::DataSet() const {
    return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool value) {
    if (readOnly_ == value) return;
    readOnly_ = value;
    UpdateState();
}

bool TDataLink::Edit() {
    // Read-only or detached links do not ask for edit mode; the result is editing_, which the
    // state change has updated by then through UpdateState.
    if (!readOnly_ && dataSource_ != nullptr) dataSource_->Edit();
    return editing_;
}

void TDataLink::DataSetScrolled(int) {
    DataSetChanged();
}

void TDataLink::RecordChanged(TField*) {}

void TDataLink::CheckDataSource(TDataSource*) {}

void TDataLink::UpdateState() {
    const TDataSetState state = dataSource_ != nullptr ? dataSource_->State() : dsInactive;
    const bool active = state != dsInactive;
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    const bool editing =
        active && !readOnly_ && (state == dsEdit || state == dsInsert || state == dsSetKey);
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, const void* info) {
    // State updates are handled even on an inactive link, since they are how it becomes active.
    if (event == TDataEvent::UpdateState) {
        UpdateState();
        return;
    }
    if (!active_) return;
    switch (event) {
        case TDataEvent::FieldChange:
            RecordChanged(static_cast<TField*>(const_cast<void*>(info)));
            break;
        case TDataEvent::RecordChange:
            RecordChanged(nullptr);
            break;
        case TDataEvent::DataSetChange:
            DataSetChanged();
            break;
        case TDataEvent::DataSetScroll:
            // For scroll events info points at the int distance moved.
            DataSetScrolled(*static_cast<const int*>(info));
            break;
        case TDataEvent::LayoutChange:
            LayoutChanged();
            break;
        case TDataEvent::UpdateRecord:
            UpdateData();
            break;
        case TDataEvent::CheckBrowseMode:
            CheckBrowseMode();
            break;
        case TDataEvent::UpdateState:
            break;
    }
}
