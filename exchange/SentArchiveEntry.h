#pragma once
// The archive entry of an order on its way to the supplier: made "not yet
// delivered" when the order is prepared, marked delivered (CLOSED) once the
// order's package is on the server whole.

#include <cstdint>
#include <string>

class TDM;

// The ARCHIV_ID of the newest entry not yet delivered whose number equals
// number ignoring letter case (searched from the last entry backwards);
// 0 when there is none.
int32_t LatestUnsentEntry(TDM& dm, const std::string& number);

// Marks the entry delivered and writes it to the disk. False when there is
// no such entry; an entry already delivered stays as it is (true).
bool MarkEntryDelivered(TDM& dm, int32_t archivId);
