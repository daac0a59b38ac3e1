// The session's dial-up connection through the dial-up component: the dial
// runs on the component's worker thread while this thread keeps the window
// responsive and watches for Cancel.
#include <chrono>
#include <thread>

#include "dialup/RasDialer.h"
#include "exchange/SessionDialer.h"

namespace {

class TRasSessionDialer : public TSessionDialer {
public:
    void Dial(const TDialSettings& settings, const TStateText& state,
              const TWaitTick& tick) override {
        ras_.SetEntry(settings.entry);
        ras_.UserName = settings.user;
        ras_.Password = settings.password;
        ras_.Domain = settings.domain;
        ras_.Sync = false;
        ras_.OnStateChange = [&state](TRasDialer&, int, const std::string& text) {
            if (state) state(text);
        };
        ras_.Dial();
        try {
            while (ras_.DeliverStateChanges()) {
                if (tick) tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        } catch (...) {
            ras_.OnStateChange = nullptr;
            throw;
        }
        ras_.OnStateChange = nullptr;
    }

    void HangUp() override { ras_.HangUp(); }

private:
    TRasDialer ras_;
};

}  // namespace

std::unique_ptr<TSessionDialer> MakeSystemDialer() {
    return std::make_unique<TRasSessionDialer>();
}
