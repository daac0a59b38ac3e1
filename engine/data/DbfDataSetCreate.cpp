// The dataset side of table creation: TCreateDbfDataSet::BuildTable.

#include "engine/data/CreateDbfDataSet.h"
#include "engine/data/DbfDataSet.h"
#include "engine/base/Exception.h"

// Creates the table file at the assigned dataset's full path, then opens that dataset; it needs an
// assigned, closed dataset, and returns false without opening when the file is not built.
bool TCreateDbfDataSet::BuildTable() {
    if (DBFTable == nullptr) throw EDbfError("A table is not assigned to this object");
    if (DBFTable->Active()) throw EDbfError("Cannot perform this operation on an open table");
    if (!BuildTableFile(DBFTable->TableFileName())) return false;
    DBFTable->Open();
    return true;
}
