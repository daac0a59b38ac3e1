#pragma once
// A read-only cursor of its own on the clients table, positioned on one client,
// so that reading another client's record leaves the window's clients table
// (its position and any edit under way) as it is.

#include <cstdint>

#include "engine/data/DbfDataSet.h"

// Opens `cursor` on the table `clients` works on (same file, key, index and
// code page) and seeks the client; raises "Не найден клиент с кодом N" when
// there is none.
void OpenClientCursor(TDbfDataSet& cursor, const TDbfDataSet& clients, int32_t id);
