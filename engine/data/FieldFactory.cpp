/*
 * Maps each field type to the field class that handles it and builds one with the given name and
 * kind. Only the string field takes size; the other classes never see it.
 */
#include "engine/data/FieldFactory.h"

#include "engine/base/Exception.h"
#include "engine/data/FieldBlob.h"
#include "engine/data/FieldBoolean.h"
#include "engine/data/FieldDateTime.h"
#include "engine/data/FieldFloat.h"
#include "engine/data/FieldInteger.h"
#include "engine/data/FieldString.h"
#include "engine/base/MessageFormat.h"

std::unique_ptr<TField> NewField(const std::string& name, TFieldType type, int size,
                                 TFieldKind kind) {
    // The switch names every enumerator. ftUnknown, and any value outside the enum, reaches the
    // exception after the switch instead of returning a field.
    switch (type) {
        case ftString:
            return std::make_unique<TStringField>(name, size, kind);
        case ftSmallint:
            return std::make_unique<TSmallintField>(name, kind);
        case ftInteger:
            return std::make_unique<TIntegerField>(name, kind);
        case ftLargeint:
            return std::make_unique<TLargeintField>(name, kind);
        case ftBoolean:
            return std::make_unique<TBooleanField>(name, kind);
        case ftFloat:
            return std::make_unique<TFloatField>(name, kind);
        case ftCurrency:
            return std::make_unique<TCurrencyField>(name, kind);
        case ftDate:
            return std::make_unique<TDateField>(name, kind);
        case ftDateTime:
            return std::make_unique<TDateTimeField>(name, kind);
        case ftMemo:
            return std::make_unique<TMemoField>(name, kind);
        case ftBlob:
            return std::make_unique<TBlobField>(name, kind);
        case ftUnknown:
            break;
    }
    throw EDatabaseError(FormatMessage("Unknown field type for field '%s'", name.c_str()));
}
