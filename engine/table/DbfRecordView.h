#pragma once
// Typed access to the fields of one record buffer of a table: the table's
// current record, the record as it was read before a change, or any scratch
// buffer of record length. It is also what the expression language evaluates
// against (TExpTableAccess).
//
// Field indexes are 0-based; FieldIndex finds one by name. Values are stored
// bytes (no code-page translation). Puts into the table's current record mark
// the field as changed and the record as modified.

#include <string>
#include <string_view>

#include "engine/expr/ExpTableAccess.h"

class TDbfRecordFile;

class TDbfRecordView : public TExpTableAccess {
public:
    // REQUIRES: record holds table.RecordLength() bytes and outlives the view.
    // A view made with current = true follows the table's position and
    // change marks; other views report recNo (see SetRecNo) and no Bof/Eof.
    TDbfRecordView(TDbfRecordFile& table, char* record, bool current = false);

    char* Data() const { return record_; }
    void SetRecNo(int recNo) { recNo_ = recNo; }

    // "There is no field name %s" (table->name) when the table has no such field.
    int FieldIndex(std::string_view name) const;

    std::string_view GetRaw(int index) const;
    double GetNumber(int index) const;
    int32_t GetDate(int index) const;
    bool GetLogical(int index) const;
    // Display text; for M fields the memo text.
    std::string GetFormatted(int index) const;
    // M, B, G: the memo's data (empty when the field holds no block).
    std::string GetMemo(int index) const;
    int64_t GetMemoBlock(int index) const;

    void PutRaw(int index, std::string_view text);
    void PutNumber(int index, double value);
    void PutLogical(int index, bool value);
    void PutDate(int index, int32_t julian);
    void PutDateTime(int index, int32_t julian, int32_t milliseconds);
    // Display text parsed by type; M fields store the text in the memo file.
    void PutFormatted(int index, std::string_view text);
    // Stores data in the memo file and its first block number in the field.
    void PutMemo(int index, std::string_view data);
    // Visual FoxPro's null flag of a nullable field; no effect on other fields.
    void PutNull(int index, bool null);

    // TExpTableAccess
    std::string TableName() const override;
    bool TranslateASCII() const override;
    int FieldCount() const override;
    std::string FieldName(int index) const override;
    char FieldType(int index) const override;
    int FieldWidth(int index) const override;
    int FieldDecimals(int index) const override;
    std::string_view FieldBytes(int index) const override { return GetRaw(index); }
    double FieldNumber(int index) const override { return GetNumber(index); }
    int32_t FieldDate(int index) const override { return GetDate(index); }
    bool FieldLogical(int index) const override { return GetLogical(index); }
    std::string FieldMemo(int index) const override { return GetMemo(index); }
    bool FieldBinary(int index) const override;
    double FieldDateTime(int index) const override;
    bool FieldNullable(int index) const override;
    bool FieldIsNull(int index) const override;
    int FieldOfLongName(std::string_view name) const override;
    int RecNo() const override;
    bool Deleted() const override { return record_[0] == '*'; }
    bool Bof() const override;
    bool Eof() const override;

private:
    void Changed(int index);

    TDbfRecordFile* table_;
    char* record_;
    bool current_;
    int recNo_ = 0;
};
