#pragma once
// Makes the field object that stands for a data type.

#include <memory>
#include <string>

#include "engine/data/Field.h"

// The field class of type (TStringField for ftString, ...). Raises
// "Unknown field type for field '%s'" for ftUnknown.
std::unique_ptr<TField> NewField(const std::string& name, TFieldType type, int size,
                                 TFieldKind kind);
