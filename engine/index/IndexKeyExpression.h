#pragma once
// What the index layer needs of an index tag's key and FOR expressions: both
// compiled once against one table, then evaluated for any record buffer. The
// expression language implements it; tests use small hand-written evaluators.
//
// A record buffer is the record as stored (deletion flag first, record length
// bytes, deciphered, text in the table's own code page).

#include <memory>
#include <string>
#include <string_view>

#include "engine/expr/KeyVariant.h"

class TIndexKeyExpression {
public:
    virtual ~TIndexKeyExpression() = default;

    // Fixed when the expression is compiled by evaluating the key once:
    // 'C' text, 'N' number, 'D' date, 'L' logical (kept as a one-byte
    // character key "T"/"F"), 'I' a Visual FoxPro integer field, 'T' a
    // date-time field.
    virtual char KeyType() const = 0;
    // Text: the width of the evaluated text, blanks included; 'N', 'D' and
    // 'T' 8; 'I' 4; 'L' 1.
    virtual int KeyLength() const = 0;

    // True when keys begin with a null flag byte (a nullable field of a
    // Visual FoxPro table); KeyLength() then counts it.
    virtual bool NullFlag() const { return false; }
    // Called with the key length an existing tag was written with. FoxPro
    // gives the keys of any expression over nullable fields the null flag
    // byte, where this engine's tags flag only a nullable field alone: an
    // expression over nullable fields whose stored keys are one byte longer
    // than its own takes the flag (null when one of those fields is null).
    virtual void FitStoredKeyLength(int /*keyLength*/) {}

    virtual bool HasFor() const = 0;
    // The FOR expression's result for the record; true when there is none.
    virtual bool ForResult(std::string_view record, int recNo) = 0;
    // The key value for the record. The result is written into key so that
    // a scan can reuse its text buffer.
    virtual void Key(std::string_view record, int recNo, TKeyVariant& key) = 0;
};

// Compiles key and FOR expression texts against the table it belongs to.
class TIndexKeyCompiler {
public:
    virtual ~TIndexKeyCompiler() = default;
    // forExpression may be empty. Raises the expression language's errors.
    virtual std::unique_ptr<TIndexKeyExpression> Compile(const std::string& keyExpression,
                                                         const std::string& forExpression) = 0;
};
