#pragma once
// A day's orders typed the way the main window types them: a new order of
// the current client, quantities put into rows of the order table through
// its own edit and post (a wrong box multiple first now and then, which the
// box rule must stop when the cursor moves on), some lines retyped or set
// back to 0, a comment in the order's settings, the order closed and kept.
// Every order goes into the ledger once it is closed.

#include <filesystem>
#include <string>
#include <vector>

class TDM;
class TSoakRandom;

struct TTypingReport {
    int orders = 0;
    int lines = 0;
    int boxStops = 0;
    // Faults seen while typing (totals that disagree with the lines, a box
    // rule that did not stop, an order that did not start or stay).
    std::vector<std::string> faults;
};

// Types `orders` orders of minLines..maxLines lines each (at most the rows
// of the price list) and appends them to the ledger.
TTypingReport TypeOrders(TDM& dm, TSoakRandom& random, int orders, int day, int minLines,
                         int maxLines, const std::filesystem::path& ledger);
