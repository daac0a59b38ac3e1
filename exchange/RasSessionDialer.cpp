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
    TRasSessionDialer() = default;
    explicit TRasSessionDialer(std::chrono::milliseconds dialTimeout) {
        ras_.DialTimeout = dialTimeout;
    }

    ~TRasSessionDialer() override { ras_.OnStateChange = nullptr; }

    void Dial(const TDialSettings& settings, const TStateText& state,
              const TWaitTick& tick) override {
        ras_.SetEntry(settings.entry);
        ras_.UserName = settings.user;
        ras_.Password = settings.password;
        ras_.Domain = settings.domain;
        ras_.Sync = false;
        // Kept until the hang-up: it reports its state too ("Отключение
        // соединения"), also when it follows a failed dial. Nothing the
        // status line raises may keep the line from going down.
        state_ = state;
        ras_.OnStateChange = [this](TRasDialer&, int code, const std::string& text) {
            if (!state_) return;
            if (code != RASCS_Disconnected) return state_(text);
            try {
                state_(text);
            } catch (...) {
            }
        };
        ras_.Dial();
        while (ras_.DeliverStateChanges()) {
            if (tick) tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    void HangUp() override {
        struct TForget {
            TRasSessionDialer& self;
            ~TForget() {
                self.ras_.OnStateChange = nullptr;
                self.state_ = nullptr;
            }
        } forget{*this};
        ras_.HangUp();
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
