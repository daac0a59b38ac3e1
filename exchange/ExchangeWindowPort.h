#pragma once
// What the exchange window shows while an exchange runs, and the two buttons
// the user has there. The exchange run (ExchangeRun.h) drives the window
// through this port; the windows layer implements it with the real dialog,
// THeadlessExchangeWindow (HeadlessExchangeWindow.h) stands in for it in the
// command line and the tests.

#include <string>
#include <vector>

// The buttons of the window: pressing one only sets a flag that the running
// step reads at its next cancel check (Cancel also hangs up the dial-up
// connection at once).
class TExchangeControl {
public:
    virtual ~TExchangeControl() = default;
    virtual void Cancel() = 0;
    virtual void Retry() = 0;
};

class TExchangeWindowPort {
public:
    virtual ~TExchangeWindowPort() = default;

    // The run starts: the buttons are to reach `control` from now until Ended.
    virtual void Started(TExchangeControl& /*control*/) {}
    virtual void Ended() {}

    // "Обмен данными (попытка %d)".
    virtual void SetCaption(const std::string& caption) = 0;
    // The status line (also written to the exchange log by the run).
    virtual void SetStatus(const std::string& text) = 0;
    // 0..100.
    virtual void SetProgressBar(int percent) = 0;
    // The text of the last error (the memo under "Последняя ошибка").
    virtual void SetLastError(const std::string& text) = 0;
    // The Retry button and the countdown label shown or hidden, and the
    // countdown text ("Повторная попытка через %d секунд").
    virtual void ShowRetry(bool visible) = 0;
    virtual void SetRetryText(const std::string& text) = 0;
    // Lets the window repaint and take clicks.
    virtual void ProcessEvents() = 0;

    // Before orders are sent (PARAMS.ORDER_CONF): the order-opening dialog in
    // its sending mode; false unless the user confirmed it with an order
    // selected.
    virtual bool ConfirmOrderSending() = 0;
    // The result dialog with the session's result lines; offerInFolder shows
    // its button that opens the data folder's "in" subfolder.
    virtual void ShowResult(const std::vector<std::string>& lines, bool offerInFolder) = 0;
};
