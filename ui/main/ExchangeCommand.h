#pragma once
// The one door from the main window to an exchange session: every command
// that talks to the supplier's server goes through RunExchange.

class TDM;

// Exchange action set bits.
namespace ExchangeActions {
inline constexpr int PriceLists = 1;
inline constexpr int Descriptions = 2;
inline constexpr int Orders = 4;
inline constexpr int UserFiles = 16;
}  // namespace ExchangeActions

// Runs an exchange session with the action set; an empty set runs nothing.
void RunExchange(TDM& dm, int actions);
// Asks for the action set (the exchange actions dialog) and runs it.
void RunChosenExchange(TDM& dm);
