#pragma once
// The exchange window without a window: it records what the window would
// show, passes status lines and the retry countdown to an optional listener,
// and answers the order-sending confirmation with a fixed answer. The command
// line and the tests use it; a test reaches the Cancel and Retry buttons
// through OnEvents, called whenever the window would process its events.

#include <functional>
#include <string>
#include <vector>

#include "exchange/ExchangeWindowPort.h"

class THeadlessExchangeWindow : public TExchangeWindowPort {
public:
    // Called on every status line and countdown text (the command line prints
    // them); may be empty.
    std::function<void(const std::string& text)> OnText;
    // Called whenever events would be processed, with the buttons of the
    // running exchange.
    std::function<void(TExchangeControl& control)> OnEvents;
    // The answer to ConfirmOrderSending.
    bool confirmOrderSending = true;

    std::vector<std::string> captions;
    std::vector<std::string> statuses;
    std::vector<std::string> lastErrors;
    std::vector<std::string> retryTexts;
    int retryShown = 0;  // times the retry controls were shown
    bool retryVisible = false;
    int progress = 0;
    bool resultShown = false;
    std::vector<std::string> resultLines;
    bool resultOffersInFolder = false;

    void Started(TExchangeControl& control) override { control_ = &control; }
    void Ended() override { control_ = nullptr; }
    void SetCaption(const std::string& caption) override;
    void SetStatus(const std::string& text) override;
    void SetProgressBar(int percent) override { progress = percent; }
    void SetLastError(const std::string& text) override { lastErrors.push_back(text); }
    void ShowRetry(bool visible) override;
    void SetRetryText(const std::string& text) override;
    void ProcessEvents() override;
    bool ConfirmOrderSending() override { return confirmOrderSending; }
    void ShowResult(const std::vector<std::string>& lines, bool offerInFolder) override;

private:
    TExchangeControl* control_ = nullptr;
};
