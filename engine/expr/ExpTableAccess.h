#pragma once
// What the expression language reads of the table an expression is compiled
// against: the field descriptors and the values of one record buffer. The
// record layer implements it over its current record (and over any other
// record-length buffer, such as the record as it was before a change, or a
// scratch record); tests implement it over an in-memory record.
//
// Field indexes are 0-based. Values follow the record layer's rules for
// getting a value (blank numbers are 0, dates are Julian day numbers with 0
// for blank, invalid eight-digit dates read as 2415019...); the getters may
// raise EDbfError with the record layer's messages. Text is the stored bytes
// (OEM when the table translates), never converted.

#include <cstdint>
#include <string>
#include <string_view>

class TExpTableAccess {
public:
    virtual ~TExpTableAccess() = default;

    // Upper-case file name without folder and extension ("PRICE").
    virtual std::string TableName() const = 0;
    // True when the table stores its text in OEM (TranslateASCII).
    virtual bool TranslateASCII() const = 0;

    virtual int FieldCount() const = 0;
    virtual std::string FieldName(int index) const = 0;  // upper case, as stored
    virtual char FieldType(
        int index) const = 0;  // 'C', 'N', 'F', 'D', 'L', 'M', 'B', 'G', 'I', 'T', 'Y'
    virtual int FieldWidth(int index) const = 0;
    virtual int FieldDecimals(int index) const = 0;

    // The field's bytes in the record buffer, in place: valid until the
    // buffer changes or the record moves.
    virtual std::string_view FieldBytes(int index) const = 0;
    virtual double FieldNumber(int index) const = 0;     // N, F (also B, G, M, I as numbers)
    virtual int32_t FieldDate(int index) const = 0;      // D
    virtual bool FieldLogical(int index) const = 0;      // L
    virtual std::string FieldMemo(int index) const = 0;  // M: the memo's stored bytes
    // Visual FoxPro's binary encodings: true for the double B (a number, not
    // a memo block), I, Y and T fields of such tables.
    virtual bool FieldBinary(int /*index*/) const { return false; }
    // T: the date-time as a Julian day number with the time as its fraction;
    // 0 for an empty date-time.
    virtual double FieldDateTime(int /*index*/) const { return 0; }
    // Visual FoxPro's nullable fields: whether the field may hold null, and
    // whether it does in this record.
    virtual bool FieldNullable(int /*index*/) const { return false; }
    virtual bool FieldIsNull(int /*index*/) const { return false; }
    // Tables of a Visual FoxPro database container: the field a long name
    // (upper case) stands for; -1 when none.
    virtual int FieldOfLongName(std::string_view /*name*/) const { return -1; }

    virtual int RecNo() const = 0;
    virtual bool Deleted() const = 0;
    virtual bool Bof() const = 0;
    virtual bool Eof() const = 0;
};
