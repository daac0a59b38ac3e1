#pragma once
// The dataset cursor of the data-access framework, independent of any file
// format: a cursor over the records of one source, standing on one current
// record, with the framework's states, events, typed fields, calculated
// fields, record filtering by event, bookmarks and data links.
//
// A concrete cursor (a table, a test's in-memory rows) derives from TDataSet
// and implements the protected Internal... hooks; everything else (states,
// events, Bof/Eof, filtering by OnFilterRecord, calculated fields, telling the
// data links) is done here. Grids and other observers follow the cursor
// through TDataSource and TDataLink; a grid positions the cursor per row.
// The base cannot call the hooks once the derived part is gone, so a
// concrete cursor calls CloseOnDestroy() in its own destructor.
//
// Failures are EDatabaseError with the framework's messages; an exception
// from a Before... event (and from OnNewRecord) aborts the operation and
// leaves the dataset as it was. Single-threaded.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Field.h"
#include "engine/data/FieldDef.h"

class TDataSource;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };

// A position the cursor can return to; empty when there is no current record.
using TBookmark = std::string;

// What the dataset tells its data sources (and they their data links).
enum class TDataEvent {
    FieldChange,      // a field of the current record was written (info: the field)
    RecordChange,     // the current record changed as a whole (Edit)
    DataSetChange,    // records or position changed (First, Post, Delete...)
    DataSetScroll,    // the cursor moved by MoveBy (info: distance)
    LayoutChange,     // fields or their presentation changed
    UpdateState,      // state or activity changed
    UpdateRecord,     // before Post: controls write their pending input
    CheckBrowseMode,  // before leaving the record: same, and details post
};

class TDataSet {
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
    using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // --- Opening and closing -------------------------------------------
    void Open();
    // Discards an unposted edit or insert and closes.
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    // --- Fields -----------------------------------------------------------
    // Adds a field that lives as long as the dataset; only while closed.
    // A data field is bound at Open to the definition of the same name
    // (missing: "Field '%s' not found"; another type: "Type mismatch for
    // field '%s', expecting: %s actual: %s"); definitions without such a
    // field get a field of their own for the time the dataset is open.
    // Calculated fields follow the data fields in the order they were added.
    TField& CreateField(const std::string& name, TFieldType type, int size = 0,
                        TFieldKind kind = fkData);
    // The field definitions the cursor reported at Open.
    const std::vector<TFieldDef>& FieldDefs() const { return fieldDefs_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const { return *fields_.at(static_cast<size_t>(index)); }
    // Name comparison ignores ASCII case.
    TField* FindField(const std::string& name) const;
    // Raises "Field '%s' not found".
    TField& FieldByName(const std::string& name) const;
    // The fields named in a ";"-separated list, in its order.
    std::vector<TField*> GetFieldList(const std::string& names) const;

    // --- Navigation -------------------------------------------------------
    // Every move first leaves edit mode (CheckBrowseMode) and fires
    // BeforeScroll, then AfterScroll after it.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves over up to |distance| visible records; returns the signed number
    // moved. Running off an end sets Eof (Bof) and stays on the last (first)
    // visible record.
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return !hasRecord_ && state_ != dsInsert; }
    // Re-reads the current record and the counts from the source.
    void Refresh();

    TBookmark GetBookmark() const;
    // Goes to the record, visible or not; an empty bookmark does nothing.
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;

    // The cursor's number of the current record; -1 when closed or none.
    int RecNo() const;
    // Raises "Cannot perform this operation on a closed dataset" when closed.
    int RecordCount() const;

    // --- Editing ----------------------------------------------------------
    // Edit on an empty dataset inserts. Edit, Insert and Append raise
    // "Cannot modify a read-only dataset" when CanModify() is false.
    void Edit();
    void Insert();
    void Append();
    // Writes the edited or inserted record; a failure leaves the state as it was.
    void Post();
    // Drops the edit or insert and returns to the record that was current.
    void Cancel();
    // Deletes the current record (an insert is cancelled instead) and moves to
    // the next visible record, or the previous one at the end.
    void Delete();
    // Posts a modified edit, cancels an unmodified one, ends set-key state.
    void CheckBrowseMode();
    // Asks the data links to write their pending input into the fields.
    void UpdateRecord();
    // True once a data field was written since Edit or Insert.
    bool Modified() const { return modified_; }
    virtual bool CanModify() const { return true; }

    // --- Calculated fields and filtering ------------------------------------
    // Calculated fields are recomputed after every field change while editing.
    bool AutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }
    // OnFilterRecord is asked about each record only while Filtered is true.
    // Changing it on an open dataset goes to the first visible record.
    bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool value);

    // --- Controls -------------------------------------------------------------
    // Stops notifying the data links (nesting); the EnableControls that ends
    // the outermost pair sends one DataSetChanged (and the state change, if
    // any, that happened meanwhile).
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // --- Master/detail support ----------------------------------------------
    // The data source this dataset takes its master records from; none here.
    virtual TDataSource* GetDataSource() const { return nullptr; }
    // True when following GetDataSource() from this dataset reaches source.
    bool IsLinkedTo(const TDataSource* source) const;

    // --- Events -----------------------------------------------------------------
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforeInsert, AfterInsert;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    // Fills the calculated fields of the record being read (state dsCalcFields).
    TDataSetNotifyEvent OnCalcFields;
    // Sets accept to false to hide the record (state dsFilter).
    TFilterRecordEvent OnFilterRecord;
    // Fills the fields of a record just inserted; its writes do not count as
    // modifications.
    TDataSetNotifyEvent OnNewRecord;

protected:
    // --- Hooks of a concrete cursor -----------------------------------------------
    // Open the source; on failure release what was taken and raise.
    virtual void InternalOpen() = 0;
    // Describe the fields of the records, in their order. Called after InternalOpen.
    virtual void InternalInitFieldDefs(std::vector<TFieldDef>& defs) = 0;
    // Release the source. Must not fail.
    virtual void InternalClose() = 0;

    // Go to the first (last) record in the cursor's order; false when there
    // is none, the cursor then stands before the first (after the last) one.
    virtual bool InternalFirst() = 0;
    virtual bool InternalLast() = 0;
    // Go to the following (preceding) record; false when there is none, the
    // cursor then stands after the last (before the first) record, so that
    // the opposite move finds the last (first) one. Records the cursor itself
    // hides (deleted, outside a range, a filter of its own) are skipped here;
    // OnFilterRecord is applied by the base.
    virtual bool InternalNext() = 0;
    virtual bool InternalPrior() = 0;

    // Bookmark of the current record; only called when there is one.
    virtual TBookmark InternalGetBookmark() const = 0;
    // Go to the bookmarked record, visible or not; raise when it is invalid.
    virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
    virtual bool InternalBookmarkValid(const TBookmark& bookmark) const = 0;

    // Start editing the current record (copy it into an edit buffer, lock
    // it); raise to refuse.
    virtual void InternalEdit() = 0;
    // Start a new blank record in the edit buffer (append: at the end).
    virtual void InternalInsert(bool append) = 0;
    // Write the edit buffer: update in dsEdit, add in dsInsert. Afterwards the
    // written record is the current record. Raise on failure; the edit
    // buffer must then stay as it was.
    virtual void InternalPost() = 0;
    // Drop the edit buffer (unlock); the record current before Edit or
    // Insert is current again. Must not fail.
    virtual void InternalCancel() = 0;
    // Delete the current record. Afterwards InternalNext must go to the
    // record that followed it and InternalPrior to the one before it.
    virtual void InternalDelete() = 0;
    // Re-read the current record and whatever the cursor caches; false when
    // there is no current record any more.
    virtual bool InternalRefresh() = 0;

    virtual int GetRecNo() const = 0;
    virtual int GetRecordCount() const = 0;

    // Value of a data field in native kind (String for string, memo and
    // blob, Integer for the integer types, Float for float and currency,
    // DateTime for date types, Boolean), or null. Reads the buffer of
    // RecordState(): the edit buffer in dsEdit/dsInsert, the key buffer in
    // dsSetKey, otherwise the current record.
    virtual TFieldValue GetFieldData(const TField& field) const = 0;
    // Stores a value of the field's native kind (or null) into the buffer of
    // State() (dsEdit, dsInsert or dsSetKey); may raise to refuse it.
    virtual void SetFieldData(const TField& field, const TFieldValue& value) = 0;

    // --- Helpers for concrete cursors -------------------------------------------
    // For the destructor of a concrete cursor: closes like Close, and when an
    // event handler or a data link refuses, closes without them. Never raises.
    void CloseOnDestroy() noexcept;
    // The state whose buffer field access uses: inside OnCalcFields and
    // OnFilterRecord the state around them.
    TDataSetState RecordState() const;
    // Raises "Cannot perform this operation on a closed dataset".
    void CheckActive() const;
    // Raises "Cannot perform this operation on an open dataset".
    void CheckInactive() const;
    // Tells the data sources (and through them the data links); while
    // controls are disabled only links that are no visual controls.
    void DataEvent(TDataEvent event, const void* info = nullptr);
    // Enters (or leaves) set-key state for a cursor that offers key
    // searching; Post and Cancel also leave it.
    void SetKeyState(bool on);

private:
    friend class TField;
    friend class TDataSource;
    class TempState;

    // Field access from TField.
    TFieldValue GetFieldValue(const TField& field) const;
    void SetFieldValue(TField& field, const TFieldValue& value);
    void FieldLayoutChanged();

    void BindFields();
    void DestroyOwnFields();
    void SetState(TDataSetState state);
    // Opening and closing make and destroy fields: the links always hear of it.
    void ActivityChanged();
    void CalculateFields();
    bool AcceptRecord();
    // First and Last: fetch at one end, with the scroll events.
    void MoveToEnd(bool last);
    bool FetchFirst();
    bool FetchLast();
    bool FetchNext();
    bool FetchPrior();
    void FinishFetch();
    void CheckEditModes() const;
    void CheckCanModify() const;
    void BeginInsertAppend(bool append);
    void CheckRequiredFields() const;
    void CallEvent(const TDataSetNotifyEvent& event) {
        if (event) event(*this);
    }

    TDataSetState state_ = dsInactive;
    // The state to go back to after a temporary calc-fields or filter state.
    TDataSetState outerState_ = dsInactive;
    bool bof_ = true;
    bool eof_ = true;
    bool hasRecord_ = false;
    bool modified_ = false;
    bool autoCalcFields_ = true;
    bool filtered_ = false;
    // The calculated values belong to the record the cursor stands on.
    bool calcFresh_ = false;
    // The cursor stands on a record being fetched (filtered, calculated).
    bool candidate_ = false;
    // Position flags before Insert, restored by Cancel.
    bool insertHadRecord_ = false;
    bool insertBof_ = false;
    bool insertEof_ = false;

    int disableCount_ = 0;
    TDataSetState disableState_ = dsInactive;

    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TFieldDef> fieldDefs_;
    std::vector<TFieldValue> calcValues_;
    int calcFieldCount_ = 0;
    std::vector<TDataSource*> dataSources_;
};
