// Stand-ins for the record-filter area until its own unit (Filters.cpp)
// replaces this file.
#include "store/DModule.h"

void TDM::InitFilters() {}
