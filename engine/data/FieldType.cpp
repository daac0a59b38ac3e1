/*
 * Gives each field type the name used for it in messages. ftUnknown, and any value outside the
 * enum, gets "Unknown".
 */
#include "engine/data/FieldType.h"

std::string FieldTypeName(TFieldType type) {
    switch (type) {
        case ftString:
            return "String";
        case ftSmallint:
            return "SmallInt";
        case ftInteger:
            return "Integer";
        case ftLargeint:
            return "LargeInt";
        case ftBoolean:
            return "Boolean";
        case ftFloat:
            return "Float";
        case ftCurrency:
            return "Currency";
        case ftDate:
            return "Date";
        case ftDateTime:
            return "DateTime";
        case ftMemo:
            return "Memo";
        case ftBlob:
            return "Blob";
        case ftUnknown:
            break;
    }
    return "Unknown";
}
