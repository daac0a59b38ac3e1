#pragma once
// The main window's door to the quick-order window ("Заказ" → "Вставить
// список..."): TQuickOrderForm over the open order, shown through RunModal
// (ui/config/ModalRunner.h) so that a test can fill it in and close it.

class QWidget;
class TDM;

// True when lines of a list were written into the order (also when the
// window was then left with "Отмена" over its refused lines). Raises "Заказ
// не открыт" without an open order.
bool PasteQuickOrder(TDM& dm, QWidget* parent);
