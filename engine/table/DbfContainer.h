#pragma once
// Visual FoxPro database containers (".dbc"). A table that belongs to one
// names it in the 263-byte backlink area after its field descriptors; the
// container, itself a table of objects (the database, its tables, their
// fields...), keeps the long names of the table's fields, of which the
// table's own descriptors hold only the first 10 characters. Index tags of
// such tables are written with the long names.

#include <string>
#include <string_view>
#include <vector>

#include "engine/table/DbfField.h"

// The container path stored in a backlink area: the bytes up to the first
// zero byte, at most the area's size; empty when the area is blank.
std::string DecodeBacklink(std::string_view area);

// The existing container file a backlink names, looked up relative to the
// table's folder (backslashes as folder separators, letter case ignored),
// then by its file name alone beside the table; empty when there is none.
std::string ContainerFilePath(const std::string& tablePath, std::string_view backlink);

// The long names of the fields of the table called tableName (any case) in
// the container, in the container's order; false when the container cannot
// be read or does not list the table.
bool ReadContainerFieldNames(const std::string& containerPath, std::string_view tableName,
                             std::vector<std::string>& names);

// Gives the fields their long names (TDbfField::longName): the name at the
// same place among the non-system fields when that long name begins with the
// field's stored name, otherwise the only long name that does.
void AssignLongNames(std::vector<TDbfField>& fields, const std::vector<std::string>& names);

// The field whose stored name (exactly 10 characters) a long name begins
// with, when exactly one does; -1 otherwise. For tables whose container is
// not there.
int FieldByLongNamePrefix(const std::vector<TDbfField>& fields, std::string_view longName);
