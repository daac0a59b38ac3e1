/*
 * Keeps a data source registered in its dataset's list of sources and passes the dataset's events
 * on to the owner's handlers and to each registered data link. SetDataSet moves the source between
 * datasets' lists and refuses cycles formed through master sources. Changes of dataset or Enabled
 * go through StateChanged, which fires OnStateChange only when the reported state differs from
 * lastState_. While the state reads inactive, DataEvent drops every event except UpdateState.
 * NotifyLinks walks a copy of the link list so that links may detach during an event.
 */
#include "engine/data/DataSource.h"

#include <algorithm>

#include "engine/data/DataLink.h"
#include "engine/base/Exception.h"

TDataSource::TDataSource(TDataSet* dataSet) {
    SetDataSet(dataSet);
}

TDataSource::~TDataSource() {
    // The owner's handlers may refer to things already gone; the links still
    // hear that the source goes.
    OnStateChange = nullptr;
    OnDataChange = nullptr;
    OnUpdateData = nullptr;
    // This removes the source from the dataset's list; StateChanged then tells the links, and with
    // the handlers already cleared no owner code runs.
    SetDataSet(nullptr);
    // The list is copied because detaching a link may change links_ during the loop.
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    // The cycle check runs before anything changes, so a refused dataset leaves the current link
    // in place.
    if (dataSet != nullptr && dataSet->IsLinkedTo(this))
        throw EDatabaseError("Circular datalinks are not allowed");
    if (dataSet_ != nullptr) {
        auto& sources = dataSet_->dataSources_;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    }
    dataSet_ = dataSet;
    if (dataSet_ != nullptr) dataSet_->dataSources_.push_back(this);
    StateChanged();
}

void TDataSource::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    StateChanged();
}

TDataSetState TDataSource::State() const {
    // A disabled source reports inactive, which makes DataEvent drop data events.
    return dataSet_ != nullptr && enabled_ ? dataSet_->State() : dsInactive;
}

void TDataSource::Edit() {
    if (autoEdit_ && State() == dsBrowse) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const {
    const TDataSet* current = dataSet_;
    // Capped at 1000 steps so that a loop of masters that never reaches dataSet cannot spin
    // forever.
    for (int step = 0; current != nullptr && step < 1000; ++step) {
        if (current == dataSet) return true;
        const TDataSource* master = current->GetDataSource();
        current = master != nullptr ? master->DataSet() : nullptr;
    }
    return false;
}

// Only forgets the dataset and reports the state change; it does not touch the dataset's list of
// sources.
void TDataSource::DataSetDestroyed() {
    dataSet_ = nullptr;
    StateChanged();
}

void TDataSource::StateChanged() {
    // UpdateState goes to every link, visual ones included, before the state is compared.
    NotifyLinks(TDataEvent::UpdateState, nullptr, true);
    if (State() != lastState_) {
        lastState_ = State();
        if (OnStateChange) OnStateChange(*this);
    }
}

void TDataSource::DataEvent(TDataEvent event, const void* info, bool visualToo) {
    if (event == TDataEvent::UpdateState) {
        // The links first, so that a state handler finds them up to date.
        NotifyLinks(event, info, visualToo);
        if (State() != lastState_) {
            lastState_ = State();
            if (OnStateChange) OnStateChange(*this);
        }
        return;
    }
    if (State() == dsInactive) return;
    switch (event) {
        case TDataEvent::FieldChange:
        case TDataEvent::RecordChange:
        case TDataEvent::DataSetChange:
        case TDataEvent::DataSetScroll:
        case TDataEvent::LayoutChange:
            // Only FieldChange carries a field as info; the other events hand the handler nullptr.
            if (visualToo && OnDataChange)
                OnDataChange(*this, event == TDataEvent::FieldChange
                                        ? static_cast<TField*>(const_cast<void*>(info))
                                        : nullptr);
            break;
        case TDataEvent::UpdateRecord:
            if (OnUpdateData) OnUpdateData(*this);
            break;
        default:
            break;
    }
    NotifyLinks(event, info, visualToo);
}

void TDataSource::NotifyLinks(TDataEvent event, const void* info, bool visualToo) {
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        // Skips any link that an earlier link's handler removed during this same pass.
        if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
        // When visualToo is false, links that report VisualControl are left out.
        if (!visualToo && link->VisualControl()) continue;
        link->DataEvent(event, info);
    }
}
