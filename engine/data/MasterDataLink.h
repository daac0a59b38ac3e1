#pragma once
// The link through which a detail dataset follows its master: it watches the
// master's data source and calls OnMasterChange whenever the master's record
// changes as a whole or in one of the master fields, and OnMasterDisable
// when the master closes or has no master fields. Before the master leaves
// its record, the detail leaves edit mode (posting or cancelling).
//
// The link is a visual control: a master walked with its controls disabled
// does not drag the detail along record by record; the detail catches up when
// the controls are enabled again.

#include <functional>
#include <string>
#include <vector>

#include "engine/data/DataLink.h"

class TMasterDataLink : public TDataLink {
public:
    explicit TMasterDataLink(TDataSet& detail) : detail_(detail) {}

    TDataSet& Detail() const { return detail_; }
    // Master field names separated by ";".
    const std::string& FieldNames() const { return fieldNames_; }
    void SetFieldNames(const std::string& names);
    // The master fields, resolved while the link is active.
    const std::vector<TField*>& Fields() const { return fields_; }

    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override { ActiveChanged(); }
    void RecordChanged(TField* field) override;
    void CheckBrowseMode() override;
    // Refuses a source whose dataset is the detail or follows it:
    // "Circular datalinks are not allowed".
    void CheckDataSource(TDataSource* source) override;

private:
    TDataSet& detail_;
    std::string fieldNames_;
    std::vector<TField*> fields_;
};
