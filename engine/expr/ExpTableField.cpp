/*
 * Turns the field's type letter, fixed at construction, into the expression value of that field in
 * the record the context points at; each evaluation reads the field afresh through
 * TExpTableAccess.
 */
#include "engine/expr/ExpTableField.h"

#include "engine/base/Exception.h"
#include "engine/expr/ExpTableAccess.h"

TExpTableField::TExpTableField(std::string names, int index, char type, int width, int decimals)
    : TUserDefFieldVar(std::move(names), width, decimals), index_(index), type_(type) {}

TExpValue TExpTableField::Evaluate(TExpContext& context, std::string& buffer) {
    const TExpTableAccess* record = context.record;
    // Evaluating without a record raises EDbfExpression instead of reading through a null pointer.
    if (record == nullptr) throw EDbfExpression("A table is not assigned to this object");
    switch (type_) {
        case 'C':
            // A view into the record buffer, untrimmed; it stays valid only until the buffer
            // changes or the record moves.
            return TExpValue::Text(record->FieldBytes(index_));
        case 'N':
        case 'F':
            return TExpValue::Numeric(record->FieldNumber(index_));
        case 'D':
            return TExpValue::Numeric(record->FieldDate(index_), TExpType::Date);
        case 'L':
            return TExpValue::Boolean(record->FieldLogical(index_));
        case 'I':
        case 'Y':
        case 'O':
            return TExpValue::Numeric(record->FieldNumber(index_));
        case 'T':
            return TExpValue::Numeric(record->FieldDateTime(index_), TExpType::DateTime);
        case 'M': {
            // FieldMemo returns a string of its own, so it is kept in the node's buffer for the
            // returned view to stay valid, and its size is charged to the context.
            buffer = record->FieldMemo(index_);
            context.Charge(buffer.size());
            return TExpValue::Text(buffer);
        }
        // Takes the '?' the link gives I, Y and T fields outside binary encodings, and any other
        // letter: raw bytes typed Memo.
        default:
            return TExpValue::Text(record->FieldBytes(index_), TExpType::Memo);
    }
}
