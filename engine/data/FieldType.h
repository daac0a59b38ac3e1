#pragma once
// The data types, kinds and alignments of dataset fields.

#include <string>

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftDate,
    ftDateTime,
    ftMemo,
    ftBlob,
};

// Data fields hold the cursor's record values; calculated fields are filled by
// the dataset's OnCalcFields handler and kept by the dataset itself.
enum TFieldKind { fkData, fkCalculated };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// "String", "Integer", "Float"...: the type's name in messages.
std::string FieldTypeName(TFieldType type);
