#pragma once
// One exchange run: what the exchange window does from the moment it is
// shown until it closes. Orders are prepared (action 4), then up to
// CONN_COUNT attempts are made, each dialled (CONN_MODE "RAS"), connected,
// running the receiving and sending steps and closed again; a failed attempt
// is followed by a wait of CONN_PAUSE seconds that Retry cuts short and Cancel
// ends. After the attempt that completes, the received archives are unpacked
// and the tmp folder emptied. A client refused by the supplier (EAutorizeError)
// ends the run without a further attempt; a received program update ends it
// as a success at once.
//
// The run gives the steps their services (TSessionServices): status lines go
// to the window and the exchange log, progress to the window, result lines to
// the exchange's lists. It belongs to the caller's thread; the window's Cancel
// and Retry buttons reach it through TExchangeControl.

#include <cstdint>
#include <memory>
#include <string>

#include "common/ProgressPort.h"
#include "exchange/ConnectionSettings.h"
#include "exchange/ExchangeLists.h"
#include "exchange/ExchangeWindowPort.h"
#include "exchange/SessionDialer.h"
#include "exchange/SessionServices.h"

class TDM;
class TExchangeLog;
class TExchangeProtocol;

// How the exchange window closed.
enum class TModalResult { None, Ok, Cancel, Abort };

// The exchange action set: the byte the main window builds.
namespace ExchangeAction {
inline constexpr int GetPrice = 1;
inline constexpr int GetInfo = 2;
inline constexpr int SendOrders = 4;
inline constexpr int SendFiles = 16;
}  // namespace ExchangeAction

// The settings of a run, read from PARAMS when the window is set up.
struct TExchangeRunSettings {
    int actions = 0;
    int connCount = 1;  // CONN_COUNT: attempts (none when 0 or less)
    int connPause = 0;  // CONN_PAUSE: seconds between attempts
    bool dialUp = false;  // CONN_MODE upper-cased is "RAS"
    TDialSettings dial;
    TConnectionSettings connection;
    // The program's version text ("357"), compared with PARAMS.VERSION.
    std::string programVersion;
};

// The run's settings from the data module's PARAMS record.
TExchangeRunSettings ReadExchangeRunSettings(TDM& dm, int actions);

class TExchangeRun : public TSessionServices, public TProgressPort, public TExchangeControl {
public:
    // dialer may be nullptr when the settings do not dial.
    TExchangeRun(TDM& dm, TExchangeRunSettings settings, TExchangeWindowPort& window,
                 TExchangeLog& log, TExchangeLists& lists, TProgramRunFlags& flags,
                 TSessionDialer* dialer);
    ~TExchangeRun() override;
    TExchangeRun(const TExchangeRun&) = delete;
    TExchangeRun& operator=(const TExchangeRun&) = delete;

    // Runs the exchange and returns how the window closes. The error that
    // ends a run (after the last attempt, a refusal, a failed preparation) is
    // shown in the standard error box and kept in LastError.
    TModalResult Run();
    const std::string& LastError() const { return lastError_; }
    int Attempts() const { return attempt_; }

    // The buttons.
    void Cancel() override;
    void Retry() override;

    // TSessionServices and TProgressPort.
    void ShowStatus(const std::string& text) override;
    void SetProgress(int percent) override;
    void CheckCancel() override;
    void AddResultLine(const std::string& line) override;

private:
    // The progress reset with cancel check.
    void ResetProgress();
    void Attempt();
    void RetryWait(const std::string& error);
    void HangUp();

    TDM& dm_;
    TExchangeRunSettings settings_;
    TExchangeWindowPort& window_;
    TExchangeLog& log_;
    TExchangeLists& lists_;
    TProgramRunFlags& flags_;
    TSessionDialer* dialer_;
    std::unique_ptr<TExchangeProtocol> protocol_;
    bool cancel_ = false;
    bool cancelLogged_ = false;
    bool retry_ = false;
    int lastProgress_ = -1;
    int attempt_ = 0;
    std::string lastError_;
};
