/*
 * Records each call in its public members and passes captions, non-empty status lines and
 * countdown texts to OnText. ProcessEvents hands the running exchange's buttons to OnEvents only
 * between Started and Ended.
 */
#include "exchange/HeadlessExchangeWindow.h"

void THeadlessExchangeWindow::SetCaption(const std::string& caption) {
    captions.push_back(caption);
    if (OnText) OnText(caption);
}

void THeadlessExchangeWindow::SetStatus(const std::string& text) {
    statuses.push_back(text);
    if (OnText && !text.empty()) OnText(text);
}

void THeadlessExchangeWindow::ShowRetry(bool visible) {
    // Counts only changes from hidden to visible, so two ShowRetry(true) calls in a row count
    // once.
    if (visible && !retryVisible) ++retryShown;
    retryVisible = visible;
}

void THeadlessExchangeWindow::SetRetryText(const std::string& text) {
    retryTexts.push_back(text);
    if (OnText) OnText(text);
}

void THeadlessExchangeWindow::ProcessEvents() {
    if (OnEvents && control_) OnEvents(*control_);
}

void THeadlessExchangeWindow::ShowResult(const std::vector<std::string>& lines,
                                         bool offerInFolder) {
    resultShown = true;
    resultLines = lines;
    resultOffersInFolder = offerInFolder;
}
