/*
 * Checks that an order is open and its table active, then runs the quick-order window modally and
 * reports whether it wrote any lines.
 */
#include "ui/quickorder/QuickOrderCommand.h"

#include "engine/base/Exception.h"
#include "store/DModule.h"
#include "ui/config/ModalRunner.h"
#include "ui/quickorder/QuickOrderForm.h"

bool PasteQuickOrder(TDM& dm, QWidget* parent) {
    if (dm.CurrentOrder().empty() || !dm.hdsOrder.Active()) throw Exception("Заказ не открыт");
    TQuickOrderForm form(dm, parent);
    RunModal(form);
    return form.LinesWritten() > 0;
}
