// Carrying the customer's records over into the tables of a program update.
#include "store/DModule.h"

void TDM::UpgradeTables() {}
