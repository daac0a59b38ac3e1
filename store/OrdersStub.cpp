// Stand-ins for the orders area until its own unit (Orders.cpp) replaces this
// file.
#include "store/DModule.h"

void TDM::InitOrders() {}

void TDM::CheckOrders() {}
