#pragma once
// The main window's doors to the order dialogs. Each creates its dialog,
// shows it modally and destroys it; failures raise for the caller's guard.
//   ChooseOrder        - the unsent orders (TOpenOrderForm): the number of the
//                        order chosen, empty when none was; in the sending
//                        mode the exchange asks it to confirm the sending.
//   SelectClient       - the owner of a copied order (TSelectClientForm).
//   EditOrderComments  - the open order's comment (TCommentsForm).
//   ShowArchive        - the archive of sent orders (TArhivForm).

#include <cstdint>
#include <filesystem>
#include <string>

#include "ui/orders/OpenOrderForm.h"

class QWidget;
class TDM;

std::string ChooseOrder(TDM& dm, QWidget* parent, TOpenOrderMode mode = TOpenOrderMode::Open);

// clientId: the client preselected; the one chosen when true. No client:
// false without a window; exactly one: true without a window.
bool SelectClient(TDM& dm, QWidget* parent, int& clientId);

// True when "ОК" closed it; only then is the comment written. Raises
// "Заказ не открыт" without an open order.
bool EditOrderComments(TDM& dm, QWidget* parent);

// Unfinished archive entries are purged first; the current client's range
// is lifted again however the window ends. placementFile: the program's
// placement INI file (TMainForm::PlacementFile()).
void ShowArchive(TDM& dm, QWidget* parent, const std::filesystem::path& placementFile);
