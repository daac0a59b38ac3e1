#pragma once
// A field of a dataset: the typed view of one value of the current record.
//
// Reading gives the value of the record the dataset stands on (the edited
// record while editing or inserting); a dataset without a current record, or
// a closed one, gives null. Writing is allowed while the dataset edits or
// inserts (calculated fields also inside OnCalcFields); otherwise it raises
// "Dataset not in edit or insert mode". Conversions between the As...
// accessors follow the framework's rules and never depend on the process
// locale; a conversion a type does not offer raises
// "Cannot access field '%s' as type %s".
//
// Fields are owned by their dataset. Fields created with
// TDataSet::CreateField before opening live as long as the dataset; the
// others are made at Open and destroyed at Close.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/data/FieldType.h"
#include "engine/data/FieldValue.h"

class TDataSet;

class TField {
public:
    using TFieldNotifyEvent = std::function<void(TField&)>;
    using TFieldGetTextEvent = std::function<void(TField&, std::string& text, bool displayText)>;

    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    const std::string& FieldName() const { return fieldName_; }
    // 1-based position among the cursor's field definitions; 0 for calculated fields.
    int FieldNo() const { return fieldNo_; }
    // Position in the dataset's field list.
    int Index() const { return index_; }
    TFieldType DataType() const { return dataType_; }
    TFieldKind FieldKind() const { return fieldKind_; }
    int Size() const { return size_; }
    bool Calculated() const { return fieldKind_ == fkCalculated; }

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool Required() const { return required_; }
    void SetRequired(bool value) { required_ = value; }

    // Presentation, for grids and reports; changing it tells the data links.
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    const std::string& DisplayLabel() const;
    void SetDisplayLabel(const std::string& value);
    // DisplayLabel, or FieldName when no label is set: the name in messages.
    const std::string& DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : DefaultWidth(); }
    void SetDisplayWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);

    bool IsNull() const { return GetData().IsNull(); }
    void Clear() { SetData(TFieldValue()); }

    std::string AsString() const { return GetAsString(); }
    void SetAsString(const std::string& value) { SetAsStringImpl(value); }
    // 32-bit; a value out of range raises "'%s' is not a valid integer value".
    int32_t AsInteger() const;
    void SetAsInteger(int32_t value) { SetAsLargeIntImpl(value); }
    int64_t AsLargeInt() const { return GetAsLargeInt(); }
    void SetAsLargeInt(int64_t value) { SetAsLargeIntImpl(value); }
    double AsFloat() const { return GetAsFloat(); }
    void SetAsFloat(double value) { SetAsFloatImpl(value); }
    double AsCurrency() const { return GetAsFloat(); }
    void SetAsCurrency(double value) { SetAsFloatImpl(value); }
    bool AsBoolean() const { return GetAsBoolean(); }
    void SetAsBoolean(bool value) { SetAsBooleanImpl(value); }
    // Days since 30 December 1899, time of day as the fraction.
    double AsDateTime() const { return GetAsDateTime(); }
    void SetAsDateTime(double value) { SetAsDateTimeImpl(value); }

    // The value in the field's own kind (dates as TFieldValue::DateTime).
    TFieldValue Value() const { return GetData(); }
    // Takes any kind and converts it the way the matching As... setter does;
    // null clears the field.
    void SetValue(const TFieldValue& value);

    // Text for showing the value (grids, reports): the display format applied.
    std::string DisplayText() const;
    // Text for editing the value: AsString unless OnGetText says otherwise.
    std::string Text() const;
    void SetText(const std::string& value) { SetAsString(value); }

    // Called with the new value visible through the field before it is
    // stored; an exception refuses the value.
    TFieldNotifyEvent OnValidate;
    // Called after a new value was stored.
    TFieldNotifyEvent OnChange;
    // Replaces DisplayText (displayText true) and Text (false).
    TFieldGetTextEvent OnGetText;

protected:
    TField(std::string name, TFieldType type, int size, TFieldKind kind);

    // The stored value (null when there is none) and the one way to store.
    TFieldValue GetData() const;
    void SetData(const TFieldValue& value);

    virtual std::string GetAsString() const;
    virtual void SetAsStringImpl(const std::string& value);
    virtual int64_t GetAsLargeInt() const;
    virtual void SetAsLargeIntImpl(int64_t value);
    virtual double GetAsFloat() const;
    virtual void SetAsFloatImpl(double value);
    virtual bool GetAsBoolean() const;
    virtual void SetAsBooleanImpl(bool value);
    virtual double GetAsDateTime() const;
    virtual void SetAsDateTimeImpl(double value);
    virtual std::string GetDisplayText() const { return GetAsString(); }
    virtual int DefaultWidth() const { return 10; }

    // Raises "Cannot access field '%s' as type %s".
    [[noreturn]] void AccessError(const char* typeName) const;
    // Raises "%s is not a valid value for field '%s'. The allowed range is %s to %s".
    [[noreturn]] void RangeError(const std::string& value, const std::string& min,
                                 const std::string& max) const;

    // Tells the dataset's data links that the presentation changed.
    void LayoutChanged();

private:
    friend class TDataSet;

    TDataSet* dataSet_ = nullptr;
    std::string fieldName_;
    TFieldType dataType_;
    int size_;
    TFieldKind fieldKind_;
    int fieldNo_ = 0;
    int index_ = -1;
    int calcIndex_ = -1;
    bool persistent_ = false;
    bool readOnly_ = false;
    bool required_ = false;
    bool visible_ = true;
    std::string displayLabel_;
    int displayWidth_ = 0;
    TAlignment alignment_ = taLeftJustify;
    // The value being validated: what the field shows inside OnValidate.
    const TFieldValue* pending_ = nullptr;
};
