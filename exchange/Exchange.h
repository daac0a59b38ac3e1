#pragma once
// RunExchange: one visit to the supplier's web server with an exchange action
// set (ExchangeRun.h: 1 price lists, 2 descriptions and pictures, 4 orders,
// 16 user files). The main window, the command line and the tests all come
// here; only the window port differs.
//
// Around the run itself it checks the clients, closes the open order before
// sending, backs the tables up into "old", holds PARAMS for itself ("Обмен
// информацией должен проводиться монопольно" when another program has it
// open), removes empty orders, and afterwards purges old archive entries,
// packs the tables, writes the result lines to "Exchange.log" and shows
// them, trims the log, shows a new supplier message, runs AutoRun files and
// starts a new order. A received program update is started instead, and the
// main window is closed.

#include <string>
#include <vector>

#include "exchange/ExchangeRun.h"

class TDM;

struct TExchangeSetup {
    explicit TExchangeSetup(TExchangeWindowPort& exchangeWindow) : window(exchangeWindow) {}

    TExchangeWindowPort& window;
    // The dial-up line (CONN_MODE "RAS"); nullptr: the system's.
    TSessionDialer* dialer = nullptr;
    // The flags of the program run; nullptr: ProgramRunFlags().
    TProgramRunFlags* flags = nullptr;
    // False for a run without a user (the command line): the new order at
    // the end is started only when PARAMS.AUTO_ORDER allows it without a
    // question.
    bool interactive = true;
    // True for the command line: the AutoRun files and the supplier's new
    // message are left for the desktop program, which opens and shows them
    // at its next start.
    bool leaveForDesktop = false;
    // The program's version text; empty: the program's own.
    std::string programVersion;
};

struct TExchangeOutcome {
    // False when nothing was started (empty set, a silent stop before the run).
    bool ran = false;
    TModalResult result = TModalResult::None;
    // The error that ended the run (also shown in the error box).
    std::string error;
    std::vector<std::string> resultLines;
    // The received update was handed to the package installer and the main
    // window told to close.
    bool updateStarted = false;
    int attempts = 0;
};

// True when some order is there to be sent: an order of the orders folder
// other than the open order while that holds no quantity (a new order made at
// start is no order to send).
bool HasOrdersToSend(TDM& dm);

// The open order stays open unless orders are sent; an exchange that does
// not end with OK opens it again and starts no new order. Sending asked for
// with no order to send is left out and the rest of the set runs ("Нет
// заказов для отправки" when nothing else was asked).
// True in the outcome when the exchange window closed with OK. Errors before
// the run (clients incomplete, PARAMS held elsewhere) and after it raise.
TExchangeOutcome RunExchange(TDM& dm, int actions, const TExchangeSetup& setup);
