#pragma once
// The main window's doors to an exchange session:
//   AskExchangeActions  - the actions dialog; the chosen action set, 0 when
//                         cancelled;
//   RunExchangeWindow   - one exchange with an action set under the modal
//                         exchange window, with the order-opening dialog in its
//                         sending mode as the confirmation (PARAMS.ORDER_CONF)
//                         and the result dialog afterwards.
// Failures before and after the run raise (the caller's guard shows them);
// the run's own failures are shown while it goes.

class QWidget;
class TDM;
struct TProgramRunFlags;

int AskExchangeActions(TDM& dm, QWidget* parent);

// True when the exchange window closed with OK. flags: the program run's
// flags (nullptr: the program's own).
bool RunExchangeWindow(TDM& dm, int actions, QWidget* parent, TProgramRunFlags* flags = nullptr);

// AskExchangeActions, then RunExchangeWindow with the set chosen.
void RunChosenExchangeWindow(TDM& dm, QWidget* parent);
