// Packing the tables that lose records: CLIENTS, ARCHIV_H, ARCHIV.
#include "store/DModule.h"
#include "store/LocalTables.h"

void TDM::PackTables() {}

void TDM::PackTable(TDbfDataSet&, const TTableSpec&) {}
