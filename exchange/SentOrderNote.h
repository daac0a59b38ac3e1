#pragma once
// Finishing a sent order so that a crash at any moment loses nothing and
// reports nothing falsely. Once both files of an order's package were
// accepted whole by the server:
//   1. a note number + ".sent" in the orders folder records the order and its
//      archive entry (written under a temporary name, flushed, renamed);
//   2. the order's files are deleted (DropOrder, the table first);
//   3. the archive entry is marked delivered;
//   4. the note is removed.
// The note is the point of no return: without it the order is still in the
// orders folder with its entry not delivered and will be prepared and sent
// again; with it, FinishSentOrders completes steps 2 to 4. It runs before
// every preparation (ahead of the purge of entries not delivered) and before
// every sending, and an order with a note is never prepared again.

#include <cstdint>
#include <filesystem>
#include <string>

class TDM;

// True when the order has a note of having been sent.
bool SentNotePending(const std::filesystem::path& ordersFolder, const std::string& number);

// Steps 1 to 4 for an order whose package is on the server. The note stays
// when the order's table could not be deleted (FinishSentOrders retries).
void CommitSentOrder(TDM& dm, const std::string& number, int32_t archivId);

// Completes every noted order; returns how many notes were finished.
int FinishSentOrders(TDM& dm);
