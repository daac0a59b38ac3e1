/*
 * Gives typed reads and writes of one record buffer by pairing the table's field descriptors with
 * the field codec functions, or with the table's memo methods for memo data. Each put writes the
 * buffer first and then calls Changed. Changed tells the table only for a view made as the current
 * record, so scratch and old-record views change bytes without marking anything. Memo puts still
 * write to the memo file at once, whatever kind the view is.
 */
#include "engine/table/DbfRecordView.h"

#include "engine/table/DbfFieldCodec.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"

TDbfRecordView::TDbfRecordView(TDbfRecordFile& table, char* record, bool current)
    : table_(&table), record_(record), current_(current) {}

// The error names the field as the table name, then ->, then the name that was asked for.
int TDbfRecordView::FieldIndex(std::string_view name) const {
    const int index = table_->FindField(name);
    if (index < 0) {
        std::string arg = table_->TableName();
        arg += "->";
        arg += name;
        throw EDbfError(FormatMessage("There is no field name %s", arg.c_str()));
    }
    return index;
}

void TDbfRecordView::Changed(int index) {
    if (current_) table_->NoteFieldChanged(index);
}

std::string_view TDbfRecordView::GetRaw(int index) const {
    return GetFieldRaw(table_->Field(index), record_);
}

double TDbfRecordView::GetNumber(int index) const {
    return GetFieldNumber(table_->Field(index), record_, table_->TableName());
}

int32_t TDbfRecordView::GetDate(int index) const {
    return GetFieldDate(table_->Field(index), record_, table_->TableName());
}

bool TDbfRecordView::GetLogical(int index) const {
    return GetFieldLogical(table_->Field(index), record_);
}

std::string TDbfRecordView::GetFormatted(int index) const {
    const TDbfField& field = table_->Field(index);
    // Only M fields show memo text; B and G fields go to the codec's formatting like any other
    // field.
    if (field.type == 'M') return GetMemo(index);
    return GetFieldFormatted(field, record_, table_->TableName());
}

std::string TDbfRecordView::GetMemo(int index) const {
    return table_->ReadMemo(index, record_);
}

// Reads the number stored in the field; it can throw EDbfError on garbage text, which WriteMemo
// allows for.
int64_t TDbfRecordView::GetMemoBlock(int index) const {
    return GetFieldBlock(table_->Field(index), record_, table_->TableName());
}

void TDbfRecordView::PutRaw(int index, std::string_view text) {
    PutFieldRaw(table_->Field(index), record_, text);
    Changed(index);
}

void TDbfRecordView::PutNumber(int index, double value) {
    PutFieldNumber(table_->Field(index), record_, value);
    Changed(index);
}

void TDbfRecordView::PutLogical(int index, bool value) {
    PutFieldLogical(table_->Field(index), record_, value);
    Changed(index);
}

void TDbfRecordView::PutNull(int index, bool null) {
    // Fields without a null bit are left as they are and are not marked changed.
    if (table_->Field(index).nullBit < 0) return;
    table_->SetFieldNull(index, record_, null);
    Changed(index);
}

void TDbfRecordView::PutDate(int index, int32_t julian) {
    PutFieldDate(table_->Field(index), record_, julian);
    Changed(index);
}

void TDbfRecordView::PutDateTime(int index, int32_t julian, int32_t milliseconds) {
    PutFieldDateTime(table_->Field(index), record_, julian, milliseconds);
    Changed(index);
}

void TDbfRecordView::PutFormatted(int index, std::string_view text) {
    const TDbfField& field = table_->Field(index);
    if (field.type == 'M') {
        // M text goes to the memo file, and PutMemo marks the change itself.
        PutMemo(index, text);
        return;
    }
    PutFieldFormatted(field, record_, text);
    Changed(index);
}

void TDbfRecordView::PutMemo(int index, std::string_view data) {
    // The block number already in the buffer goes to the memo writer along with the data, and the
    // resulting block number replaces it in this buffer.
    table_->WriteMemo(index, record_, data);
    Changed(index);
}

std::string TDbfRecordView::TableName() const {
    return table_->TableName();
}
bool TDbfRecordView::TranslateASCII() const {
    return table_->translateASCII;
}
int TDbfRecordView::FieldCount() const {
    return table_->FieldCount();
}
std::string TDbfRecordView::FieldName(int index) const {
    return table_->Field(index).name;
}
char TDbfRecordView::FieldType(int index) const {
    return table_->Field(index).type;
}
int TDbfRecordView::FieldWidth(int index) const {
    return table_->Field(index).width;
}
int TDbfRecordView::FieldDecimals(int index) const {
    return table_->Field(index).decimals;
}

bool TDbfRecordView::FieldBinary(int index) const {
    return table_->Field(index).binary;
}
double TDbfRecordView::FieldDateTime(int index) const {
    return GetFieldDateTimeDays(table_->Field(index), record_);
}

bool TDbfRecordView::FieldNullable(int index) const {
    return table_->Field(index).nullBit >= 0;
}
bool TDbfRecordView::FieldIsNull(int index) const {
    return table_->FieldIsNull(index, record_);
}

int TDbfRecordView::FieldOfLongName(std::string_view name) const {
    return table_->FindLongField(name);
}

int TDbfRecordView::RecNo() const {
    // A view that is not the current record reports the number given by SetRecNo, or 0 if SetRecNo
    // was never called.
    return current_ ? table_->RecNo() : recNo_;
}
bool TDbfRecordView::Bof() const {
    return current_ && table_->Bof();
}
bool TDbfRecordView::Eof() const {
    return current_ && table_->Eof();
}
