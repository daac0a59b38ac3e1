#pragma once
// The link between one dataset and the controls that show it (grids,
// data-bound edits, a detail dataset): the dataset tells its data sources,
// each data source tells its data links. A data source can be switched off
// (Enabled) or moved to another dataset without touching the links.
//
// Lifetimes: dataset, data source and data links may be destroyed in any
// order; each detaches itself from the others.

#include <functional>
#include <vector>

#include "engine/data/DataSet.h"

class TDataLink;

class TDataSource {
public:
    explicit TDataSource(TDataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    // Raises "Circular datalinks are not allowed" when the dataset takes its
    // master records from this source (directly or through other datasets).
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Controls may start editing by themselves (Edit) when set.
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool value) { autoEdit_ = value; }

    // The dataset's state; dsInactive without a dataset or when disabled.
    TDataSetState State() const;
    // Puts a browsing dataset into edit state when AutoEdit is set.
    void Edit();
    // True when dataSet is this source's dataset or is reached from it by
    // following master sources.
    bool IsLinkedTo(const TDataSet* dataSet) const;

    std::function<void(TDataSource&)> OnStateChange;
    // A field (or, with nullptr, the record or position) changed.
    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;

    void DataEvent(TDataEvent event, const void* info, bool visualToo);
    void DataSetDestroyed();
    void NotifyLinks(TDataEvent event, const void* info, bool visualToo);
    void StateChanged();

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    bool autoEdit_ = true;
    TDataSetState lastState_ = dsInactive;
    std::vector<TDataLink*> links_;
};
