// Stand-ins for the price-list area until its own unit (PriceList.cpp)
// replaces this file.
#include "store/DModule.h"

void TDM::InitPriceList() {}
