#pragma once
// Writing a quick-order preview (QuickOrderMatch.h) into the open order.
//
// Each row takes its quantity the way a typed quantity does: the cursor goes
// to the row, the row is edited and posted, so the order table's events keep
// the ordered-lines count and the sum. The whole list is one batch: the
// grid's controls are disabled, the totals are shown once, the table is
// flushed once, and one recount ends it; the cursor comes back to its row.
//
// All or nothing: when a write fails midway, the rows written so far get
// their previous quantities back and the error is raised with "Заказ оставлен
// без изменений."; when even that fails, the error names how many rows and
// which list lines stayed written.
//
// Leaving the row the cursor stands on follows the box-multiple rule: a
// quantity there that is not a whole number of boxes stops the write before
// anything is written (the rule shows its own message; EAbort).

#include <string>
#include <vector>

#include "store/QuickOrderMatch.h"

class TDM;
class TProgressPort;

struct TQuickOrderResult {
    int rowsWritten = 0;    // rows whose quantity changed
    int rowsUnchanged = 0;  // rows that already held that quantity
};

// Writes the preview's rows into the open order; progress (optional) gets
// the percentage done and a status line. Raises "Заказ изменился: составьте
// список заново" when another order is open than the preview was made for.
// The row's quantity is taken again at the write, so that adding follows
// what the row holds then; a row whose quantity would then break its rules
// is left as it is.
TQuickOrderResult WriteQuickOrder(TDM& dm, const TQuickOrderPreview& preview,
                                  TProgressPort* progress = nullptr);
