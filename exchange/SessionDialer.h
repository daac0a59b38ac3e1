#pragma once
// The dial-up connection an exchange makes around each attempt when
// PARAMS.CONN_MODE is "RAS". TRasSessionDialer dials through the dial-up
// component (dialup/RasDialer.h); tests give a fake.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// The dial-up settings of PARAMS: RAS_ENTRY, RAS_NAME, RAS_PASS, RAS_DOMAIN.
struct TDialSettings {
    std::string entry;
    std::string user;
    std::string password;
    std::string domain;
};

class TSessionDialer {
public:
    // Shows a state text of the dial (the status line); raises EAbort to stop.
    using TStateText = std::function<void(const std::string& text)>;
    // Checks for Cancel while the dial waits (raises EAbort).
    using TWaitTick = std::function<void()>;

    virtual ~TSessionDialer() = default;
    // Dials the entry and returns when the connection is up; raises the
    // dial's error (ERasException) otherwise.
    virtual void Dial(const TDialSettings& settings, const TStateText& state,
                      const TWaitTick& tick) = 0;
    // Hangs up what this object dialled; harmless when nothing is up.
    virtual void HangUp() = 0;
};

// The system's dial-up entries through the network manager, each dial
// bounded by the dial-up component's own limit.
std::unique_ptr<TSessionDialer> MakeSystemDialer();
// The same with a dial bounded by dialTimeout (a hung client is killed a
// fifth of it and a second later).
std::unique_ptr<TSessionDialer> MakeSystemDialer(std::chrono::milliseconds dialTimeout);
