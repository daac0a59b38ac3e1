/*
 * Keeps one process-wide runner. When it is set, both commands hand it the action set instead of
 * opening the exchange window.
 */
#include "ui/main/ExchangeCommand.h"

#include <utility>

#include "ui/exchange/ExchangeWindows.h"

namespace {

TExchangeRunner& Runner() {
    static TExchangeRunner runner;
    return runner;
}

}  // namespace

// std::exchange returns the runner it replaces, so a test can put that one back afterwards.
TExchangeRunner SetExchangeRunner(TExchangeRunner runner) {
    return std::exchange(Runner(), std::move(runner));
}

void RunExchangeCommand(TDM& dm, int actions, QWidget* parent) {
    // A zero action set returns before either the runner or the window is reached.
    if (actions == 0) return;
    if (Runner())
        Runner()(dm, actions, parent);
    else
        RunExchangeWindow(dm, actions, parent);
}

void RunChosenExchange(TDM& dm, QWidget* parent) {
    if (Runner()) {
        const int actions = AskExchangeActions(dm, parent);
        if (actions != 0) Runner()(dm, actions, parent);
        return;
    }
    RunChosenExchangeWindow(dm, parent);
}
