// The copy of the local tables taken before every exchange session.
#include "store/DModule.h"

void TDM::BackupTables() {}
