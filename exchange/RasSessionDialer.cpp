// The session's dial-up connection through the dial-up component: the dial
// runs on the component's worker thread while this thread keeps the window
// responsive and watches for Cancel.
#include <chrono>
#include <thread>

#include "dialup/RasDialer.h"
#include "dialup/RasStateText.h"
#include "exchange/SessionDialer.h"

namespace {

class TRasSessionDialer : public TSessionDialer {
public:
    TRasSessionDialer() {
        // The listener stays for the hang-up: it reports its state too
        // ("Отключение соединения"), also when it follows a failed dial. It
        // calls a copy, so a Cancel pressed while a state is shown (a hang-up
        // from within) may drop the listener safely; and nothing the status
        // line raises keeps the line from going down.
        ras_.OnStateChange = [this](TRasDialer&, int code, const std::string& text) {
            const TStateText state = state_;
            if (!state) return;
            if (code != RASCS_Disconnected) return state(text);
            try {
                state(text);
            } catch (...) {
            }
        };
    }
    explicit TRasSessionDialer(std::chrono::milliseconds dialTimeout) : TRasSessionDialer() {
        ras_.DialTimeout = dialTimeout;
    }

    void Dial(const TDialSettings& settings, const TStateText& state,
              const TWaitTick& tick) override {
        ras_.SetEntry(settings.entry);
        ras_.UserName = settings.user;
        ras_.Password = settings.password;
        ras_.Domain = settings.domain;
        ras_.Sync = false;
        state_ = state;
        ras_.Dial();
        while (ras_.DeliverStateChanges()) {
            if (tick) tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    void HangUp() override {
        ras_.HangUp();
        state_ = nullptr;
    }

private:
    TRasDialer ras_;
    TStateText state_;
};

}  // namespace

std::unique_ptr<TSessionDialer> MakeSystemDialer() {
    return std::make_unique<TRasSessionDialer>();
}

std::unique_ptr<TSessionDialer> MakeSystemDialer(std::chrono::milliseconds dialTimeout) {
    return std::make_unique<TRasSessionDialer>(dialTimeout);
}
