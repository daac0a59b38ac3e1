/*
 * Runs one exchange session with retries. ReadExchangeRunSettings turns the PARAMS record into run
 * settings. Run prepares the orders once, then calls Attempt up to CONN_COUNT times and waits in
 * RetryWait between failures. Each attempt dials if asked and opens a TExchangeProtocol that
 * reports its status and progress back through this object. It then runs the receive and send
 * steps in a fixed order, disconnects and unpacks. The window's Cancel and Retry buttons only set
 * flags, which CheckCancel and RetryWait poll.
 */
#include "exchange/ExchangeRun.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "common/Exceptions.h"
#include "common/RussianPlural.h"
#include "common/SystemErrorText.h"
#include "common/MessageBox.h"
#include "engine/text/DbfNumber.h"
#include "engine/text/TextCase.h"
#include "exchange/ClientCertificateChoice.h"
#include "exchange/ExchangeLog.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/OrderSending.h"
#include "exchange/Receiving.h"
#include "exchange/TransferError.h"
#include "store/DModule.h"
#include "store/StartUp.h"

namespace {

std::string Text(TDM& dm, const char* field) {
    return std::string(TrimBlanks(dm.hdsParams.FieldByName(field).AsString()));
}

// A steady clock, so changing the system time neither stretches nor cuts short the retry wait.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A received update ends the attempt at once; not an error.
struct TUpdateReceived {};

}  // namespace

TExchangeRunSettings ReadExchangeRunSettings(TDM& dm, int actions) {
    TExchangeRunSettings s;
    TDbfDataSet& p = dm.hdsParams;
    s.actions = actions;
    s.connCount = p.FieldByName("CONN_COUNT").AsInteger();
    // A negative pause becomes zero. CONN_COUNT is kept as read, and Run refuses values below 1.
    s.connPause = std::max(0, p.FieldByName("CONN_PAUSE").AsInteger());
    // The value is upper-cased first, so "ras" also selects dial-up; the dial-up fields are read
    // only in that case.
    s.dialUp = UpperCaseText(Text(dm, "CONN_MODE")) == "RAS";
    if (s.dialUp) {
        s.dial.entry = Text(dm, "RAS_ENTRY");
        s.dial.user = Text(dm, "RAS_NAME");
        s.dial.password = Text(dm, "RAS_PASS");
        s.dial.domain = Text(dm, "RAS_DOMAIN");
    }
    TExchangeParams params;
    params.httpHost = Text(dm, "HTTP_HOST");
    params.httpName = Text(dm, "HTTP_NAME");
    params.httpPass = Text(dm, "HTTP_PASS");
    params.httpPort = p.FieldByName("HTTP_PORT").AsInteger();
    params.httpRest = p.FieldByName("HTTP_REST").AsBoolean();
    params.httpSsl = p.FieldByName("HTTP_SSL").AsBoolean();
    params.sslPassword = Text(dm, "SSL_PAS");
    params.clientCertificate = ClientCertificateChosen(dm.DataFolder());
    s.connection = MakeConnectionSettings(params, dm.DataFolder());
    s.programVersion = ProgramVersionString();
    return s;
}

TExchangeRun::TExchangeRun(TDM& dm, TExchangeRunSettings settings, TExchangeWindowPort& window,
                           TExchangeLog& log, TExchangeLists& lists, TProgramRunFlags& flags,
                           TSessionDialer* dialer)
    : dm_(dm),
      settings_(std::move(settings)),
      window_(window),
      log_(log),
      lists_(lists),
      flags_(flags),
      dialer_(dialer) {}

TExchangeRun::~TExchangeRun() = default;

// ---- Services of the steps ----

void TExchangeRun::ShowStatus(const std::string& text) {
    window_.SetStatus(text);
    // Logged before the window pumps its events: what a button pressed
    // meanwhile logs (a Cancel's hang-up) follows it in the log.
    log_.WriteLogLine(text);
    window_.ProcessEvents();
}

void TExchangeRun::SetProgress(int percent) {
    percent = std::clamp(percent, 0, 100);
    // Repeated percentages return early, so the window is redrawn and its events are pumped only
    // when the value changes.
    if (percent == lastProgress_) return;
    lastProgress_ = percent;
    window_.SetProgressBar(percent);
    window_.ProcessEvents();
}

void TExchangeRun::CheckCancel() {
    // Without a pending Cancel this does nothing. With one, Abort raises EAbort, which Run treats
    // as a silent stop.
    if (!cancel_) return;
    // Once in the log, however many checks notice it on the way out.
    if (!cancelLogged_) log_.WriteLogLine("Пользователь отменил операцию");
    cancelLogged_ = true;
    Abort();
}

void TExchangeRun::AddResultLine(const std::string& line) {
    lists_.resultLines.push_back(line);
}

// Called between steps: the bar goes back to zero and a Cancel pressed during the previous step
// takes effect here.
void TExchangeRun::ResetProgress() {
    SetProgress(0);
    CheckCancel();
}

// ---- Buttons ----

void TExchangeRun::Cancel() {
    // Only the flag and the hang-up happen here; the run stops at its next CheckCancel or at the
    // protocol's cancel check, which reads cancel_.
    cancel_ = true;
    HangUp();
}

void TExchangeRun::Retry() {
    // This only cuts short RetryWait. Attempt clears the flag when it starts, so a press during
    // one wait does not skip the next.
    retry_ = true;
}

void TExchangeRun::HangUp() {
    // Without a dialer there is nothing to hang up. HangUp also runs from Cancel and from the
    // disconnect guard, so the dialer's errors are swallowed.
    if (!dialer_) return;
    try {
        dialer_->HangUp();
    } catch (...) {
        // Nothing to hang up, or the line is gone already.
    }
}

// ---- The run ----

TModalResult TExchangeRun::Run() {
    // The guard tells the window the run has ended on every return and on any exception leaving
    // Run.
    struct TEnded {
        TExchangeWindowPort& window;
        ~TEnded() { window.Ended(); }
    } ended{window_};
    window_.Started(*this);
    cancel_ = false;
    cancelLogged_ = false;
    lastError_.clear();

    // Without a single attempt nothing would be sent or received, and the
    // session would still end as if it had done its work.
    if (settings_.connCount < 1) {
        lastError_ = "Число попыток соединения должно быть не меньше 1 (сейчас " +
                     std::to_string(settings_.connCount) + "). Исправьте его в настройках";
        log_.WriteLogLine("Ошибка: " + lastError_);
        AddResultLine(lastError_);
        ShowErrorBox(lastError_);
        return TModalResult::Abort;
    }

    if (settings_.actions & ExchangeAction::SendOrders) {
        try {
            // Orders are prepared before the first attempt, so a retry does not repeat this. A
            // failure here ends the run without connecting.
            PrepareOrders(dm_, *this);
            ResetProgress();
        } catch (const EAbort&) {
            return TModalResult::Abort;
        } catch (const Exception& e) {
            lastError_ = e.Message();
            ShowErrorBox(lastError_);
            return TModalResult::Abort;
        }
    }

    // Example: with CONN_COUNT 3 and every attempt failing, attempts 1 and 2 each wait CONN_PAUSE
    // seconds, and attempt 3 shows the error box and returns Abort.
    for (attempt_ = 1; attempt_ <= settings_.connCount; ++attempt_) {
        std::exception_ptr failure;
        try {
            Attempt();
        } catch (const TUpdateReceived&) {
            // A received update counts as success: the loop stops and Run returns Ok.
            break;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) break;

        // The attempt failed.
        if (flags_.updateReceived) break;
        window_.SetStatus("");
        SetProgress(0);
        bool refused = false;
        std::string detail;
        try {
            // A Cancel pressed during the failed attempt is reported as a cancellation instead of
            // the error. Its EAbort reaches the outer handler.
            CheckCancel();
            try {
                std::rethrow_exception(failure);
            } catch (const EAbort&) {
                // Stopped without Cancel (a question answered so): silent.
                return TModalResult::Abort;
            } catch (const EAutorizeError& e) {
                // A refused login ends the run at once, whatever attempts remain.
                refused = true;
                lastError_ = e.Message();
            } catch (const ETransferError& e) {
                lastError_ = e.Message();
                detail = e.LogDetail();
            } catch (const Exception& e) {
                lastError_ = e.Message();
            } catch (const std::exception& e) {
                lastError_ = FailureText(e);
            }
            log_.WriteLogLine("Ошибка: " + lastError_);
            // The numbers behind a line failure, for whoever reads the log.
            if (!detail.empty()) log_.WriteLogLine(detail);
            if (attempt_ >= settings_.connCount || refused) {
                ShowErrorBox(lastError_);
                return TModalResult::Abort;
            }
            // RetryWait raises EAbort on Cancel, and the outer handler catches it.
            RetryWait(lastError_);
        } catch (const EAbort&) {
            return TModalResult::Abort;
        }
    }
    // Only a break reaches this point, so this keeps the recorded attempt number between 0 and
    // CONN_COUNT.
    attempt_ = std::min(attempt_, std::max(settings_.connCount, 0));
    return TModalResult::Ok;
}

void TExchangeRun::Attempt() {
    const std::string caption = "Обмен данными (попытка " + std::to_string(attempt_) + ")";
    window_.SetCaption(caption);
    log_.WriteLogLine(caption);
    retry_ = false;

    // The connection and the dial-up line are closed whatever happens.
    struct TDisconnect {
        TExchangeRun& run;
        bool done = false;
        // The done flag makes the disconnect happen once: Attempt calls it before unpacking, and
        // the destructor would otherwise repeat it. A failing ShowStatus is ignored so that the
        // connection is still released.
        void operator()() {
            if (done) return;
            done = true;
            try {
                run.ShowStatus("Отключение от Web-сервера");
            } catch (...) {
            }
            // The protocol is destroyed, and its HTTP connection with it, before the dial-up line
            // is hung up.
            run.protocol_.reset();
            run.HangUp();
        }
        ~TDisconnect() { (*this)(); }
    } disconnect{*this};

    if (settings_.dialUp) {
        if (!dialer_) throw ERasException("Удаленный доступ недоступен");
        // While connecting, the dialer reports its status through ShowStatus and pumps window
        // events so that Cancel is noticed.
        dialer_->Dial(
            settings_.dial, [this](const std::string& text) { ShowStatus(text); },
            [this] {
                window_.ProcessEvents();
                CheckCancel();
            });
    }
    ResetProgress();
    ShowStatus("Соединение с Web-сервером");
    try {
        protocol_ = std::make_unique<TExchangeProtocol>(settings_.connection, *this,
                                                        [this] { return cancel_; });
    } catch (const Exception& e) {
        // The failure is raised again with the host named in it.
        throw Exception("Ошибка подключения к Web серверу " + settings_.connection.host +
                        " \rКод ошибки: " + e.Message());
    }

    TReceiveContext context{dm_, *this, lists_, flags_, protocol_.get()};
    // Control information comes first: it fills the shared lists, among them the requested files
    // that ReceiveRequestedFiles fetches later in the attempt.
    ReceiveControlInformation(context);
    // Orders go out before the update check, so they are sent even when an update ends the
    // attempt.
    if (settings_.actions & ExchangeAction::SendOrders) SendOrders(dm_, *protocol_, *this);
    flags_.updateReceived = CheckProgramUpdate(context, settings_.programVersion);
    // Throwing skips every remaining step; Run catches this and ends with Ok.
    if (flags_.updateReceived) throw TUpdateReceived{};
    if (settings_.actions & ExchangeAction::GetPrice) {
        if (ReceivePriceLists(context)) flags_.priceListReceived = true;
    }
    if (settings_.actions & ExchangeAction::GetInfo) {
        ReceivePictures(context);
        if (ReceiveDescriptions(context)) flags_.descriptionsReceived = true;
    }
    ReceiveRequestedFiles(context);
    if (settings_.actions & ExchangeAction::SendFiles) SendUserFiles(dm_, *protocol_, *this);

    // Unpacking needs no connection, so the line is released first. context.protocol is cleared so
    // that no unpacking step can reach the destroyed protocol.
    disconnect();
    ResetProgress();
    context.protocol = nullptr;
    UnpackReceivedFiles(context, *this, [this] { return cancel_; });
    // The temporary folder is cleared only when unpacking returns normally.
    dm_.ClearTmpFolder();
}

void TExchangeRun::RetryWait(const std::string& error) {
    window_.SetLastError(error);
    window_.ShowRetry(true);
    // The guard hides the retry panel on every exit, including a Cancel raised by CheckCancel.
    struct THide {
        TExchangeWindowPort& window;
        ~THide() { window.ShowRetry(false); }
    } hide{window_};
    // A pause of zero gives a deadline already reached: the loop body never runs and the next
    // attempt starts at once.
    const int64_t deadline = NowMs() + int64_t{settings_.connPause} * 1000;
    int64_t shown = -1;
    for (int64_t now = NowMs(); now < deadline; now = NowMs()) {
        // Whole seconds left, rounded up: a wait of 30 seconds starts at 30.
        const int64_t remaining = (deadline - now + 999) / 1000;
        if (remaining != shown) {
            shown = remaining;
            window_.SetRetryText("Повторная попытка через " +
                                 CountOf(remaining, "секунду", "секунды", "секунд"));
        }
        // Retry ends the wait early; Cancel raises from CheckCancel just after.
        if (retry_) break;
        CheckCancel();
        window_.ProcessEvents();
        // A short sleep instead of spinning: the wait stays responsive.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
