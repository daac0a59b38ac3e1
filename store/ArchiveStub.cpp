// Stand-ins for the archive area until its own unit (Archive.cpp) replaces
// this file.
#include "store/DModule.h"

void TDM::InitArchive() {}
