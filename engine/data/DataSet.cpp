/*
 * Implements the format-independent side of the cursor: opening and closing around the Internal...
 * hooks, binding TField objects to the reported definitions, routing field reads and writes to
 * calculated values or the concrete cursor's buffers, temporary calc-field and filter states, and
 * handing events to the data sources. Open needs the order InternalOpen, InternalInitFieldDefs,
 * BindFields, fetch; Close tells the links before fields are destroyed. Calculated values live in
 * calcValues_, indexed by each field's calcIndex_.
 */
#include "engine/data/DataSet.h"

#include <algorithm>

#include "engine/data/DataSource.h"
#include "engine/text/DbfNumber.h"
#include "engine/base/Exception.h"
#include "engine/data/FieldFactory.h"
#include "engine/base/MessageFormat.h"

namespace {

bool SameName(const std::string& a, const std::string& b) {
    // Only ASCII letters are folded; other bytes must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
               return upper(x) == upper(y);
           });
}

}  // namespace

// Enters a temporary state (calc-fields, filter) and restores the previous one.
class TDataSet::TempState {
public:
    TempState(TDataSet& dataSet, TDataSetState state)
        : dataSet_(dataSet), savedState_(dataSet.state_), savedOuter_(dataSet.outerState_) {
        // outerState_ takes RecordState(), not state_, so nested temporary states keep the real
        // one: dsEdit, then dsCalcFields, then dsFilter still reads the edit buffer. The
        // destructor restores both even when the handler raises.
        dataSet_.outerState_ = dataSet_.RecordState();
        dataSet_.state_ = state;
    }
    ~TempState() {
        dataSet_.state_ = savedState_;
        dataSet_.outerState_ = savedOuter_;
    }
    TempState(const TempState&) = delete;
    TempState& operator=(const TempState&) = delete;

private:
    TDataSet& dataSet_;
    TDataSetState savedState_;
    TDataSetState savedOuter_;
};

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
    // A concrete cursor closes itself in its own destructor (CloseOnDestroy);
    // here only the data sources are let go.
    const std::vector<TDataSource*> sources = dataSources_;
    // The loop walks a copy, so a source leaving dataSources_ during the call does not disturb it.
    for (TDataSource* source : sources) source->DataSetDestroyed();
}

// --- Opening and closing ------------------------------------------------------

void TDataSet::Open() {
    if (Active()) return;
    CallEvent(BeforeOpen);
    // Definitions of an earlier open are dropped before the cursor reports new ones.
    fieldDefs_.clear();
    InternalOpen();
    // InternalOpen stays outside the try because it releases its own resources on failure; the
    // catch undoes everything after it, including the fields made for the definitions.
    try {
        InternalInitFieldDefs(fieldDefs_);
        BindFields();
        state_ = dsBrowse;
        hasRecord_ = FetchFirst();
        FinishFetch();
    } catch (...) {
        state_ = dsInactive;
        hasRecord_ = false;
        InternalClose();
        DestroyOwnFields();
        fieldDefs_.clear();
        throw;
    }
    // Bof is always true right after opening; Eof only when no record was fetched.
    bof_ = true;
    eof_ = !hasRecord_;
    modified_ = false;
    // Links hear of the new state before AfterOpen runs.
    ActivityChanged();
    CallEvent(AfterOpen);
    if (hasRecord_) CallEvent(AfterScroll);
}

void TDataSet::Close() {
    if (!Active()) return;
    CallEvent(BeforeClose);
    // An unposted edit is dropped through InternalCancel directly, without BeforeCancel or
    // AfterCancel.
    if (state_ == dsEdit || state_ == dsInsert) InternalCancel();
    state_ = dsInactive;
    // The data links see the closed state while the fields still exist.
    ActivityChanged();
    InternalClose();
    DestroyOwnFields();
    fieldDefs_.clear();
    hasRecord_ = false;
    bof_ = eof_ = true;
    modified_ = false;
    CallEvent(AfterClose);
}

void TDataSet::CloseOnDestroy() noexcept {
    try {
        Close();
    } catch (...) {
    }
    // Still active here only when Close raised before changing the state (e.g. from BeforeClose);
    // the rest then repeats the close without the Before/After events and swallows failures of the
    // links.
    if (!Active()) return;
    if (state_ == dsEdit || state_ == dsInsert) InternalCancel();
    state_ = dsInactive;
    try {
        ActivityChanged();
    } catch (...) {
    }
    InternalClose();
    DestroyOwnFields();
    fieldDefs_.clear();
    hasRecord_ = false;
    bof_ = eof_ = true;
    modified_ = false;
}

// --- Fields -----------------------------------------------------------------

TField& TDataSet::CreateField(const std::string& name, TFieldType type, int size, TFieldKind kind) {
    CheckInactive();
    // FindField compares ignoring case, so "Name" and "NAME" collide.
    if (FindField(name) != nullptr)
        throw EDatabaseError(FormatMessage("Duplicate field name '%s'", name.c_str()));
    std::unique_ptr<TField> field = NewField(name, type, size, kind);
    field->dataSet_ = this;
    // persistent_ keeps the field through DestroyOwnFields at Close.
    field->persistent_ = true;
    field->index_ = static_cast<int>(fields_.size());
    fields_.push_back(std::move(field));
    return *fields_.back();
}

// The second pass lays out data fields in definition order, reusing a created field of the same
// name or making one, and gives each a 1-based fieldNo_ counted over all definitions: for [A, X of
// ftUnknown, B], B gets fieldNo_ 3. The calculated fields left in made follow, numbered by
// calcIndex_.
void TDataSet::BindFields() {
    // Check the fields made beforehand against the definitions first, so a
    // mismatch leaves the field list untouched.
    for (const auto& field : fields_) {
        if (field->Calculated()) continue;
        const auto def =
            std::find_if(fieldDefs_.begin(), fieldDefs_.end(),
                         [&](const TFieldDef& d) { return SameName(d.name, field->FieldName()); });
        if (def == fieldDefs_.end() || def->dataType == ftUnknown)
            throw EDatabaseError(
                FormatMessage("Field '%s' not found", field->DisplayName().c_str()));
        if (def->dataType != field->DataType())
            throw EDatabaseError(FormatMessage(
                "Type mismatch for field '%s', expecting: %s actual: %s",
                field->DisplayName().c_str(), FieldTypeName(field->DataType()).c_str(),
                FieldTypeName(def->dataType).c_str()));
    }

    std::vector<std::unique_ptr<TField>> made = std::move(fields_);
    fields_.clear();
    for (size_t i = 0; i < fieldDefs_.size(); ++i) {
        const TFieldDef& def = fieldDefs_[i];
        if (def.dataType == ftUnknown) continue;  // not visible through the dataset
        auto own = std::find_if(made.begin(), made.end(), [&](const std::unique_ptr<TField>& f) {
            return f && !f->Calculated() && SameName(f->FieldName(), def.name);
        });
        std::unique_ptr<TField> field;
        if (own != made.end()) {
            field = std::move(*own);
        } else {
            field = NewField(def.name, def.dataType, def.size, fkData);
            field->dataSet_ = this;
            field->readOnly_ = def.readOnly;
            field->required_ = def.required;
        }
        // Even a created field takes its size from the definition.
        field->size_ = def.size;
        field->fieldNo_ = static_cast<int>(i) + 1;
        fields_.push_back(std::move(field));
    }
    calcFieldCount_ = 0;
    for (auto& field : made) {
        if (!field) continue;
        field->calcIndex_ = calcFieldCount_++;
        fields_.push_back(std::move(field));
    }
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
    // One value slot per calculated field, all null until CalculateFields runs.
    calcValues_.assign(static_cast<size_t>(calcFieldCount_), TFieldValue());
}

void TDataSet::DestroyOwnFields() {
    // Only fields made by BindFields are destroyed; created ones stay, with fieldNo_ 0 marking
    // them unbound, so GetFieldValue reads them as null.
    fields_.erase(std::remove_if(fields_.begin(), fields_.end(),
                                 [](const std::unique_ptr<TField>& f) { return !f->persistent_; }),
                  fields_.end());
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->index_ = static_cast<int>(i);
        fields_[i]->fieldNo_ = 0;
    }
    std::fill(calcValues_.begin(), calcValues_.end(), TFieldValue());
}

TField* TDataSet::FindField(const std::string& name) const {
    for (const auto& field : fields_)
        if (SameName(field->FieldName(), name)) return field.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) const {
    TField* field = FindField(name);
    if (field == nullptr) throw EDatabaseError(FormatMessage("Field '%s' not found", name.c_str()));
    return *field;
}

std::vector<TField*> TDataSet::GetFieldList(const std::string& names) const {
    std::vector<TField*> result;
    size_t pos = 0;
    // Walking up to size() includes the piece after the last ';'; blank pieces are skipped, so "A;
    // ;B;" yields A and B, and an unknown name raises.
    while (pos <= names.size()) {
        size_t end = names.find(';', pos);
        if (end == std::string::npos) end = names.size();
        const std::string name(TrimBlanks(std::string_view(names).substr(pos, end - pos)));
        if (!name.empty()) result.push_back(&FieldByName(name));
        pos = end + 1;
    }
    return result;
}

TFieldValue TDataSet::GetFieldValue(const TField& field) const {
    if (state_ == dsInactive) return TFieldValue();
    if (field.Calculated()) {
        const size_t index = static_cast<size_t>(field.calcIndex_);
        return index < calcValues_.size() ? calcValues_[index] : TFieldValue();
    }
    if (field.fieldNo_ == 0) return TFieldValue();
    // In browse state without a record reads are null, except while a record is being fetched for
    // the filter (candidate_).
    if (!hasRecord_ && !candidate_ && RecordState() == dsBrowse) return TFieldValue();
    return GetFieldData(field);
}

void TDataSet::SetFieldValue(TField& field, const TFieldValue& value) {
    CheckActive();
    const bool calculated = field.Calculated();
    // Calculated fields may be set in dsCalcFields, dsEdit and dsInsert; data fields in dsEdit,
    // dsInsert and dsSetKey.
    const bool writable = calculated
                              ? state_ == dsCalcFields || state_ == dsEdit || state_ == dsInsert
                              : state_ == dsEdit || state_ == dsInsert || state_ == dsSetKey;
    if (!writable) throw EDatabaseError("Dataset not in edit or insert mode");
    if (field.ReadOnly() && state_ != dsSetKey && state_ != dsCalcFields)
        throw EDatabaseError(
            FormatMessage("Field '%s' cannot be modified", field.DisplayName().c_str()));
    // OnValidate sees the new value through pending_; the guard clears it even if the handler
    // raises, and that exception stops the write.
    if (field.OnValidate) {
        struct Pending {
            TField& field;
            ~Pending() { field.pending_ = nullptr; }
        } pending{field};
        field.pending_ = &value;
        field.OnValidate(field);
    }
    if (calculated) {
        calcValues_.at(static_cast<size_t>(field.calcIndex_)) = value;
    } else {
        SetFieldData(field, value);
    }
    // Writes made by OnCalcFields neither mark the record modified nor notify anyone.
    if (state_ == dsCalcFields) return;
    // Only data writes in edit or insert count as modifications and trigger recalculation; key
    // values and calculated values do not.
    if (!calculated && state_ != dsSetKey) {
        modified_ = true;
        if (autoCalcFields_) CalculateFields();
    }
    if (field.OnChange) field.OnChange(field);
    DataEvent(TDataEvent::FieldChange, &field);
}

void TDataSet::FieldLayoutChanged() {
    if (Active()) DataEvent(TDataEvent::LayoutChange);
}

// --- States, calculated fields, filtering -------------------------------------

TDataSetState TDataSet::RecordState() const {
    return state_ == dsCalcFields || state_ == dsFilter ? outerState_ : state_;
}

void TDataSet::SetState(TDataSetState state) {
    if (state_ == state) return;
    state_ = state;
    DataEvent(TDataEvent::UpdateState);
}

void TDataSet::CheckActive() const {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const {
    if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
}

void TDataSet::CalculateFields() {
    if (calcFieldCount_ > 0) {
        // All values are cleared first, so a handler that sets only some leaves the rest null;
        // calcFresh_ becomes true even without calculated fields.
        std::fill(calcValues_.begin(), calcValues_.end(), TFieldValue());
        if (OnCalcFields) {
            TempState calc(*this, dsCalcFields);
            OnCalcFields(*this);
        }
    }
    calcFresh_ = true;
}

bool TDataSet::AcceptRecord() {
    // Without a filter the record is accepted as is and its calculated values stay stale
    // (calcFresh_ false).
    calcFresh_ = false;
    if (!filtered_ || !OnFilterRecord) return true;
    struct Candidate {
        bool& flag;
        ~Candidate() { flag = false; }
    } candidate{candidate_};
    // candidate_ lets the handler read the fetched record even when hasRecord_ is still false; the
    // guard resets it on any exit.
    candidate_ = true;
    // The handler may look at calculated fields too.
    CalculateFields();
    bool accept = true;
    // The filter state is entered after calculation, so its outer state is the real one, not
    // dsCalcFields.
    TempState filter(*this, dsFilter);
    OnFilterRecord(*this, accept);
    return accept;
}

void TDataSet::SetFiltered(bool value) {
    if (filtered_ == value) return;
    if (Active()) {
        // An open dataset first leaves edit mode, then repositions under the new filter.
        CheckBrowseMode();
        filtered_ = value;
        First();
    } else {
        filtered_ = value;
    }
}

// --- Controls and notifications -----------------------------------------------

void TDataSet::DisableControls() {
    // Only the outermost call remembers the state, for the comparison in EnableControls.
    if (disableCount_++ == 0) disableState_ = state_;
}

void TDataSet::EnableControls() {
    // An EnableControls without a matching DisableControls is ignored; after two disables the
    // first enable only decrements.
    if (disableCount_ == 0 || --disableCount_ > 0) return;
    if (disableState_ != state_) DataEvent(TDataEvent::UpdateState);
    if (Active()) DataEvent(TDataEvent::DataSetChange);
}

void TDataSet::ActivityChanged() {
    // Controls must not keep fields of a closed dataset, so this is not held
    // back by DisableControls.
    struct Restore {
        TDataSet& dataSet;
        int disabled;
        ~Restore() {
            // Restoring disableState_ to the current state keeps the later EnableControls from
            // sending this state change a second time.
            dataSet.disableCount_ = disabled;
            if (disabled > 0) dataSet.disableState_ = dataSet.state_;
        }
    } restore{*this, disableCount_};
    // With the count at zero the update reaches visual links too.
    disableCount_ = 0;
    DataEvent(TDataEvent::UpdateState);
}

void TDataSet::DataEvent(TDataEvent event, const void* info) {
    // Requests to commit pending input go out even while controls are
    // disabled: they keep typed data from being lost.
    const bool request = event == TDataEvent::UpdateRecord || event == TDataEvent::CheckBrowseMode;
    // visualToo tells each source whether visual controls may hear this event.
    const bool visualToo = disableCount_ == 0 || request;
    // The copy plus the membership check lets a handler detach any source without the loop calling
    // a detached one.
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources) {
        if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end())
            continue;  // detached by an earlier handler
        source->DataEvent(event, info, visualToo);
    }
}

bool TDataSet::IsLinkedTo(const TDataSource* source) const {
    const TDataSet* dataSet = this;
    // A chain cannot be longer than the datasets it passes; the bound only
    // guards against a loop made some other way.
    for (int step = 0; dataSet != nullptr && step < 1000; ++step) {
        const TDataSource* master = dataSet->GetDataSource();
        if (master == nullptr) return false;
        if (master == source) return true;
        dataSet = master->DataSet();
    }
    return false;
}
