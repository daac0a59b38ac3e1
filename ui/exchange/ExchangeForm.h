#pragma once
// TExchangeForm: the modal "Обмен данными" window an exchange runs under.
// It shows what the run reports through the window port (caption with the
// attempt number, status line, progress bar, last error, the retry wait with
// its countdown) and hands the user's Cancel and Retry to the run.
//
// The run stays on this thread, as the data module does: the window appears
// modal when the run starts and goes when it ends, and in between the run
// pumps its events at every status line, progress step and retry-wait tick,
// and the transfers pump them from their own tick several times a second,
// even on a stalled line. While the run goes the window puts a port of its own
// in front of the installed user-interface port (message boxes and the rest
// go through unchanged) whose event pump always reaches this window, so Cancel
// works whatever port is installed.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/ExchangeWindowPort.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TExchangeForm : public QDialog, public TExchangeWindowPort {
    Q_OBJECT

public:
    explicit TExchangeForm(QWidget* parent = nullptr);
    ~TExchangeForm() override;

    // The sending confirmation (the order-opening dialog in its sending
    // mode) and the result dialog; set by the one who runs the exchange.
    std::function<bool()> OnConfirmOrderSending;
    std::function<void(const std::vector<std::string>& lines, bool offerInFolder)> OnShowResult;

    // True from Started to Ended.
    bool Running() const { return control_ != nullptr; }

    // TExchangeWindowPort.
    void Started(TExchangeControl& control) override;
    void Ended() override;
    void SetCaption(const std::string& caption) override;
    void SetStatus(const std::string& text) override;
    void SetProgressBar(int percent) override;
    void SetLastError(const std::string& text) override;
    void ShowRetry(bool visible) override;
    void SetRetryText(const std::string& text) override;
    void ProcessEvents() override;
    bool ConfirmOrderSending() override;
    void ShowResult(const std::vector<std::string>& lines, bool offerInFolder) override;

    QLabel* stStatus;
    QProgressBar* ProgressBar;
    QLabel* Label1;
    QPlainTextEdit* Memo;
    QPushButton* btnCancel;
    QPushButton* btnRetry;
    QLabel* lblRetry;

public slots:
    // Esc and the Cancel button: the run stops at its next cancel check.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class TPumpingPort;

    void btnCancelClick();
    void btnRetryClick();

    TExchangeControl* control_ = nullptr;
    std::unique_ptr<TPumpingPort> pump_;
};
