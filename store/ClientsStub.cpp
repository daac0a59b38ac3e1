// Stand-ins for the clients area until its own unit (Clients.cpp) replaces
// this file.
#include "store/DModule.h"

void TDM::InitClients() {}

void TDM::ClientChanged() {}
