#pragma once
// The data link of one data-bound editor: it follows one field of a data
// source's dataset, tells the editor when the field's value is to be shown
// again (a record move, a write to the field, the dataset opened or closed)
// and asks it to hand its pending input to the field before the record is
// posted (or when the editor loses the focus).
//
// An editor marks its input as modified when the user changes it; only
// modified input is written, so showing a record never writes it back.

#include <functional>
#include <string>

#include "engine/data/DataLink.h"

class TField;

class TFieldLink : public TDataLink {
public:
    TFieldLink() = default;

    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    // The field of the open dataset (nullptr while it is closed or lacks it).
    TField* Field() const { return field_; }

    // The user changed the editor: puts the dataset into edit state when its
    // source allows it; false when the field cannot take input now (the
    // editor then shows the field's value again).
    bool BeginInput();
    bool Modified() const { return modified_; }
    // Writes the pending input (OnUpdateData) when there is any.
    void UpdateRecord();
    // Forgets the pending input and shows the field's value.
    void Reset();

    // Show the field's value (Field() may be nullptr: show nothing).
    std::function<void()> OnDataChange;
    // Write the editor's input into Field(); raise to refuse it.
    std::function<void()> OnUpdateData;
    // Editing() or Active() changed.
    std::function<void()> OnStateChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    void FindField();

    std::string fieldName_;
    TField* field_ = nullptr;
    bool modified_ = false;
    bool writing_ = false;
};
