#pragma once
// Support of the exchange session tests: a data folder made by the installer
// (plain or demo), a user of its own on a reference server (s01..s40, each
// test its own; the HTTP server unless told otherwise) whose root starts
// empty, the headless exchange window, a fake dial-up line, and the run of a
// whole exchange against them.

#include <filesystem>
#include <string>
#include <vector>

#include "../store/StoreTestSupport.h"
#include "ExchangeTestSupport.h"
#include "exchange/Exchange.h"
#include "exchange/HeadlessExchangeWindow.h"
#include "exchange/SessionDialer.h"

namespace exchange_test {

// Records dials and hang-ups; fails the dial when told.
class TFakeDialer : public TSessionDialer {
public:
    void Dial(const TDialSettings& settings, const TStateText& state,
              const TWaitTick& tick) override;
    void HangUp() override { ++hangUps; }

    std::string failWith;  // non-empty: Dial raises ERasException with it
    std::vector<std::string> entries;
    int hangUps = 0;
};

class TSessionFixture {
public:
    // user: the server user the test owns ("s01".."s40"); its root is emptied
    // and gets the folders info, prices, images, in, orders, out and a
    // params.inf with "OLD_PERIOD=30". On an HTTPS server (HTTP_SSL true) the
    // exchange trusts that server's own certificate.
    explicit TSessionFixture(const std::string& user,
                             const TInstallationOptions& options = TInstallationOptions{},
                             TServerKind server = TServerKind::Plain);

    TDM& DM() { return store_.DM(); }
    // Ends the data module (before a fork whose child runs the session) and
    // makes a new one on the folder as it is now.
    void CloseDataModule() { store_.Destroy(); }
    void ReopenDataModule() { store_.Create(); }
    TScriptedPort& Port() { return store_.Port(); }
    const std::filesystem::path& Folder() const { return store_.Folder(); }
    const std::filesystem::path& ServerHome() const { return serverHome_; }

    // Writes "KEY=value" lines into PARAMS.
    void SetParams(const std::vector<std::string>& lines);
    // A file of the server user's root ("info/params.inf"); text is UTF-8
    // converted to Windows-1251 with CR LF line ends when lines are given.
    void ServerText(const std::string& relative, const std::vector<std::string>& lines);
    void ServerBytes(const std::string& relative, const std::string& bytes);
    void RemoveServerFile(const std::string& relative);

    // Runs RunExchange with the headless window, the session dialer and the
    // fixture's own program-run flags, without a user (interactive false).
    TExchangeOutcome Run(int actions);

    // The exchange log of the data folder as UTF-8.
    std::string Log() const;
    // Requests of this user in the server's log ("kind dir/file ...").
    std::vector<std::string> ServerRequests() const;

    THeadlessExchangeWindow window;
    TFakeDialer dialer;
    // The dial-up line of Run: the fake above, or nullptr for the one the
    // program itself makes (the network manager's, through "nmcli" on PATH).
    TSessionDialer* sessionDialer = &dialer;
    TProgramRunFlags flags;
    std::string programVersion = "010";

private:
    // Held while the fixture lives: two tests given the same server user by
    // mistake wait for each other instead of emptying each other's root.
    struct TUserLock {
        explicit TUserLock(const std::filesystem::path& file);
        ~TUserLock();
        TUserLock(const TUserLock&) = delete;
        TUserLock& operator=(const TUserLock&) = delete;
        int fd = -1;
    };

    TStoreFixture store_;
    std::string user_;
    TServerKind server_;
    TUserLock userLock_;
    std::filesystem::path serverHome_;
};

}  // namespace exchange_test
