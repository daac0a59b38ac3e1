#pragma once
// One field of the records a concrete cursor delivers, as it describes them
// when it opens: the dataset makes a field object of each definition.

#include <string>

#include "engine/data/FieldType.h"

struct TFieldDef {
    std::string name;
    TFieldType dataType = ftUnknown;
    int size = 0;           // characters of a string field; 0 for other types
    bool required = false;  // Post refuses the record while the field is null
    bool readOnly = false;
};
