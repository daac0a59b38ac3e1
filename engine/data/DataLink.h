#pragma once
// An observer of a dataset, attached through a data source: a grid model, a
// data-bound edit, a detail dataset's master link. Derived classes override
// the notifications they care about; by default a scroll or layout change
// counts as a data set change and a data set change as a change of the whole
// record (RecordChanged(nullptr)).
//
// Visual controls (the default) are not told anything while the dataset's
// controls are disabled, except the requests to write pending input
// (UpdateData, CheckBrowseMode) and opening and closing; they get one
// DataSetChanged when the controls are enabled again.

#include "engine/data/DataSet.h"

class TDataSource;

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    // The data source's dataset, if any.
    TDataSet* DataSet() const;
    // The data source is enabled and its dataset open.
    bool Active() const { return active_; }
    // Active and the dataset edits, inserts or takes a search key.
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool VisualControl() const { return visualControl_; }
    void SetVisualControl(bool value) { visualControl_ = value; }

    // Puts the dataset into edit state through the data source (when it
    // allows that); returns Editing().
    bool Edit();

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance);
    virtual void LayoutChanged() { DataSetChanged(); }
    // field is the field written, or nullptr for the whole record.
    virtual void RecordChanged(TField* field);
    // Write pending input into the fields (before Post).
    virtual void UpdateData() {}
    // The dataset is about to leave the current record.
    virtual void CheckBrowseMode() {}
    // Called before attaching to source (not nullptr); raise to refuse it.
    virtual void CheckDataSource(TDataSource* source);

private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, const void* info);
    void UpdateState();

    TDataSource* dataSource_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool visualControl_ = true;
};
