#pragma once
// The one door from the main window to an exchange session: every command
// that talks to the supplier's server goes through RunExchangeCommand.

#include <functional>

class QWidget;
class TDM;

// Exchange action set bits.
namespace ExchangeActions {
inline constexpr int PriceLists = 1;
inline constexpr int Descriptions = 2;
inline constexpr int Orders = 4;
inline constexpr int UserFiles = 16;
}  // namespace ExchangeActions

// Runs an exchange session with the action set under the exchange window; an
// empty set runs nothing.
void RunExchangeCommand(TDM& dm, int actions, QWidget* parent);
// Asks for the action set (the exchange actions dialog) and runs it.
void RunChosenExchange(TDM& dm, QWidget* parent);

// Tests put a stand-in where the exchange window would run (it gets the
// action set); returns the runner installed before (empty: the window).
using TExchangeRunner = std::function<void(TDM& dm, int actions, QWidget* parent)>;
TExchangeRunner SetExchangeRunner(TExchangeRunner runner);
