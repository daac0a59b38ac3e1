// The attempts loop dialling a network manager profile through the program's
// own dial-up line (not the tests' fake one): a stand-in "nmcli" first on
// PATH records when the profile goes up and down, and how many requests the
// server had seen from the session's user at that moment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "ExchangeTestSupport.h"
#include "SessionTestSupport.h"
#include "dialup/NmcliEntries.h"
#include "store/DModule.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

const std::string kProfile = "МТС-Internet";

struct TAnswer {
    std::string err;
    int code = 0;
    int sleep = 0;
};

// The stand-in client for one test: PATH and the answers change for this
// test process only and come back when it ends.
class TNmcliOnPath {
public:
    TNmcliOnPath(const fs::path& folder, const std::string& user) : folder_(folder) {
        fs::create_directories(folder_ / "bin");
        const fs::path fake = fs::path(MIRVAK_TEST_DATA).parent_path() / "dialup" / "fake_nmcli.sh";
        const fs::path serverLog = ServerRoot(TServerKind::Plain) / "exch.log";
        // Notes each "connection up" and "connection down" with the profile
        // and the user's requests in the server's log so far, then plays the
        // recorded answers.
        std::string script = R"(#!/bin/sh
verb= profile= prev=
for a in "$@"; do
  [ "$prev" = connection ] && verb=$a
  [ "$prev" = id ] && profile=$a
  prev=$a
done
case $verb in up|down)
  n=$(grep -c -F -- ' @USER@ ' '@LOG@')
  printf '%s %s %s\n' "$verb" "$profile" "${n:-0}" >>'@EVENTS@' ;;
esac
exec '@FAKE@' "$@"
)";
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@USER@", user},
                                          {"@LOG@", serverLog.string()},
                                          {"@EVENTS@", (folder_ / "events").string()},
                                          {"@FAKE@", fake.string()}})
            script.replace(script.find(mark), mark.size(), value);
        WriteFile(folder_ / "bin" / "nmcli", script);
        fs::permissions(folder_ / "bin" / "nmcli", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "/usr/bin:/bin";
        ::setenv("PATH", ((folder_ / "bin").string() + ":" + oldPath_).c_str(), 1);
        ::setenv("FAKE_NMCLI_DIR", folder_.c_str(), 1);
        Answer("connection_show", {{}}, kProfile + ":11-22:gsm\nWired:33:802-3-ethernet\n");
        Answer("connection_show_id", {{}}, "gsm.username:user\ngsm.number:*99#\n");
    }
    ~TNmcliOnPath() { ::setenv("PATH", oldPath_.c_str(), 1); }
    TNmcliOnPath(const TNmcliOnPath&) = delete;
    TNmcliOnPath& operator=(const TNmcliOnPath&) = delete;

    // The answers to the command (words joined by "_"), one per run in turn;
    // the last one repeats.
    void Answer(const std::string& key, const std::vector<TAnswer>& answers,
                const std::string& out = "") {
        WriteFile(folder_ / (key + ".count"), std::to_string(answers.size()));
        for (size_t i = 0; i < answers.size(); ++i) {
            const fs::path base = folder_ / (key + "." + std::to_string(i));
            WriteFile(base.string() + ".out", out);
            WriteFile(base.string() + ".err", answers[i].err);
            WriteFile(base.string() + ".code", std::to_string(answers[i].code));
            WriteFile(base.string() + ".sleep", std::to_string(answers[i].sleep));
        }
    }

    // "up" or "down", the profile, and "+" when the server had seen more
    // requests of the user by then than `before` (the log keeps those of
    // earlier runs), "0" when not.
    std::vector<std::string> Events(size_t before = 0) const {
        std::vector<std::string> events;
        std::istringstream in(ReadFile(folder_ / "events"));
        for (std::string verb, profile; in >> verb >> profile;) {
            size_t count = 0;
            in >> count;
            events.push_back(verb + " " + profile + " " + (count > before ? "+" : "0"));
        }
        return events;
    }

private:
    fs::path folder_;
    std::string oldPath_;
};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// When the test presses Cancel: while the window shows the dial's first
// state (nmcli may not have started yet), or once nmcli is dialling.
enum class TCancel { None, OnTheFirstState, WhileDialling };

TEST(DialUpSession, TheAttemptsLoopDialsTheProfileThroughNmcli) {
    const std::string busy = "Error: Connection activation failed: The line is busy";
    const std::string noCarrier =
        "Error: Connection activation failed: No carrier could be established";
    const std::string up = "up " + kProfile + " 0";
    const std::string downEarly = "down " + kProfile + " 0";
    const std::string downAfter = "down " + kProfile + " +";
    struct Case {
        const char* what;
        std::string user;
        std::vector<TAnswer> dials;
        int connCount;
        // 0: the program's own dialer; else the dial is bounded so (ms).
        int dialBound;
        TModalResult result;
        int attempts;
        std::vector<std::string> events;
        std::string error;  // of the failed first attempt, in the log
        TCancel cancel = TCancel::None;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"dialled, then hung up", "s34", {{}}, 1, 0,
         TModalResult::Ok, 1, {up, downAfter}, ""},
        {"busy line, then through", "s35", {{busy + "\n", 4}, {}}, 2, 0,
         TModalResult::Ok, 2, {up, downEarly, up, downAfter}, busy},
        {"no carrier, then through", "s36", {{noCarrier + "\nHint: journalctl\n", 4}, {}}, 2, 0,
         TModalResult::Ok, 2, {up, downEarly, up, downAfter}, noCarrier},
        {"nmcli hangs", "s37", {{"", 0, 30}}, 1, 1500,
         TModalResult::Abort, 1, {up, downEarly}, "Время ожидания соединения истекло"},
        {"Cancel on the first state", "s38", {{"", 0, 30}}, 2, 0,
         TModalResult::Abort, 1, {downEarly}, "", TCancel::OnTheFirstState},
        {"Cancel while dialling", "s39", {{"", 0, 30}}, 2, 0,
         TModalResult::Abort, 1, {up, downEarly}, "", TCancel::WhileDialling},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSessionFixture f(c.user);
        TNmcliOnPath nmcli(f.Folder() / "nmcli", c.user);
        nmcli.Answer("connection_up", c.dials);
        // As the program hands it over: the data module lists the entries
        // through the network manager, the exchange dials through its own line.
        TNmcliDialUpEntries entries;
        f.DM().SetDialUp(&entries);
        std::unique_ptr<TSessionDialer> bounded;
        if (c.dialBound > 0) bounded = MakeSystemDialer(std::chrono::milliseconds(c.dialBound));
        f.sessionDialer = bounded.get();
        f.SetParams({"CONN_MODE=ras", "RAS_ENTRY=" + kProfile, "RAS_NAME=user", "RAS_PASS=secret",
                     "CONN_COUNT=" + std::to_string(c.connCount), "CONN_PAUSE=0"});
        EXPECT_TRUE(f.DM().CheckConnection());
        if (c.cancel == TCancel::OnTheFirstState) {
            f.window.OnEvents = [&f](TExchangeControl& control) {
                const auto& shown = f.window.statuses;
                if (!shown.empty() && shown.back() == "Подключение устройства связи")
                    control.Cancel();
            };
        } else if (c.cancel == TCancel::WhileDialling) {
            f.window.OnEvents = [&nmcli](TExchangeControl& control) {
                if (!nmcli.Events().empty()) control.Cancel();
            };
        }

        const size_t requestsBefore = f.ServerRequests().size();
        const auto start = std::chrono::steady_clock::now();
        const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        const std::string log = f.Log();
        EXPECT_EQ(outcome.result, c.result) << outcome.error << "\n" << log;
        EXPECT_EQ(outcome.attempts, c.attempts);
        std::vector<std::string> events = nmcli.Events(requestsBefore);
        if (c.cancel == TCancel::OnTheFirstState)
            std::erase(events, up);  // cut short before or after it started
        EXPECT_EQ(events, c.events) << log;
        EXPECT_TRUE(f.dialer.entries.empty()) << "not the tests' fake line";
        // Each attempt shows the dial's states and ends with the hang-up.
        EXPECT_EQ(Count(log, "Подключение устройства связи"), size_t(c.attempts)) << log;
        EXPECT_EQ(Count(log, "Отключение соединения"), size_t(c.attempts)) << log;
        EXPECT_LT(log.find("Подключение устройства связи"), log.find("Отключение соединения"))
            << log;
        if (c.error.empty()) {
            EXPECT_EQ(log.find("Ошибка"), std::string::npos) << log;
        } else {
            EXPECT_EQ(Count(log, "Ошибка: " + c.error), 1u) << log;
        }
        EXPECT_EQ(Count(log, "Пользователь отменил операцию"), c.cancel != TCancel::None ? 1u : 0u)
            << log;
        if (c.result == TModalResult::Abort) {
            EXPECT_EQ(outcome.error, c.error);
            EXPECT_EQ(f.ServerRequests().size(), requestsBefore);
        } else {
            // The connection was up before the first request and went down
            // after the last one.
            const size_t established = log.rfind("Соединение установлено");
            const size_t connecting = log.find("Соединение с Web-сервером");
            const size_t disconnecting = log.rfind("Отключение от Web-сервера");
            ASSERT_NE(established, std::string::npos) << log;
            EXPECT_LT(established, log.rfind("Соединение с Web-сервером")) << log;
            EXPECT_LT(disconnecting, log.rfind("Отключение соединения")) << log;
            EXPECT_NE(connecting, std::string::npos);
            EXPECT_GT(f.ServerRequests().size(), requestsBefore);
        }
    }
}

}  // namespace
