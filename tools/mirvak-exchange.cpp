// mirvak-exchange: one exchange with the supplier's server from the command
// line (a cron job, a script), through the same session the main window runs.
//
//   mirvak-exchange --data-dir DIR [--receive] [--send] [--info] [--yes]
//
// Status lines go to stderr (with a progress line when stderr is a terminal),
// the session's result lines to stdout. Exit codes: 0 the exchange succeeded
// (or there was nothing to do), 1 it failed, 2 usage error.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>

#include "common/Exceptions.h"
#include "common/MessageBox.h"
#include "common/PlainFileName.h"
#include "common/SystemErrorText.h"
#include "engine/text/FileNameCase.h"
#include "common/UserInterfacePort.h"
#include "exchange/Exchange.h"
#include "exchange/HeadlessExchangeWindow.h"
#include "store/DModule.h"

namespace fs = std::filesystem;

namespace {

// Printed to stdout for --help (exit 0) and to stderr after any usage problem (exit 2).
const char* const kUsage =
    "usage: mirvak-exchange --data-dir DIR [--receive] [--send] [--info] [--yes]\n"
    "  Runs one exchange with the supplier's server set up in DIR's PARAMS.\n"
    "  --receive  get the price lists (and descriptions and pictures when the\n"
    "             settings ask for them with every price list)\n"
    "  --info     get descriptions and pictures\n"
    "  --send     send the orders of the orders folder and the files of \"out\"\n"
    "  Without any of these: --receive and --send, as the main window's buttons.\n"
    "  --yes      answer Yes to the questions of the exchange (an order below\n"
    "             the minimum sum); without it they are answered Cancel\n"
    "  Status lines go to stderr, result lines to stdout. Exit code 0 success,\n"
    "  1 failure, 2 usage error.\n";

// Set from the signal handler and read on the main thread, hence atomic; the window's OnEvents
// takes it with exchange(false), so one signal cancels once.
std::atomic<bool> interrupted{false};

// Only raises the flag: the exchange is cancelled later, when the running window processes its
// events, never inside the handler.
extern "C" void OnInterrupt(int) {
    interrupted = true;
}

// A line as it may reach the terminal: line breaks become blanks, and the
// control characters a server-given name may hold (terminal escapes) are
// written out as \xNN instead of acting on the terminal.
std::string Printable(std::string text) {
    // Breaks become blanks before escaping, so a multi-line text such as "a\r\nb" still prints as
    // the one line "a  b".
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return EscapedName(text);
}

// The exchange window of the running exchange: Ctrl-C reaches its Cancel
// button at the next event processing, which every transfer does several
// times a second, stalled or not.
THeadlessExchangeWindow* runningWindow = nullptr;

// Prints the problem (when there is one) and the usage text to stderr; returns 2 so main can
// return its result directly.
int Usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "mirvak-exchange: " << problem << '\n';
    std::cerr << kUsage;
    return 2;
}

// Questions and notices of the session without a user.
class TCommandLinePort : public TUserInterfacePort {
public:
    // yes decides how boxes with more than one button are answered; boxes with one button are
    // always answered OK.
    explicit TCommandLinePort(bool yes) : yes_(yes) {}

    // The answer is picked from the buttons the flags offer: with --yes, Yes (or OK when there is
    // no Yes); without it, Cancel, else No, else the last button. So Yes/No/Cancel gives Cancel
    // and Yes/No gives No.
    int MessageBox(const std::string& text, const std::string&, unsigned flags) override {
        const std::vector<MsgBox::Result> buttons = MessageBoxButtons(flags);
        const auto has = [&](MsgBox::Result r) {
            return std::find(buttons.begin(), buttons.end(), r) != buttons.end();
        };
        // A box with at most one button is a notice rather than a question: it is printed and
        // acknowledged.
        if (buttons.size() <= 1) {
            // An error notice makes the run fail even when the exchange itself ends Ok; main reads
            // failed for the exit code.
            if ((flags & 0xF0) == MsgBox::IconError) failed = true;
            std::cerr << "mirvak-exchange: " << Printable(text) << '\n';
            return MsgBox::IdOk;
        }
        if (yes_) {
            std::cerr << "mirvak-exchange: " << Printable(text) << " -- answered Yes (--yes)\n";
            return has(MsgBox::IdYes) ? MsgBox::IdYes : MsgBox::IdOk;
        }
        std::cerr << "mirvak-exchange: " << Printable(text)
                  << " -- answered Cancel (run with --yes to answer Yes)\n";
        if (has(MsgBox::IdCancel)) return MsgBox::IdCancel;
        return has(MsgBox::IdNo) ? MsgBox::IdNo : buttons.back();
    }
    void BeginWait() override {}
    void EndWait() override {}
    // Forwards to the running window, so the interrupt flag is checked whenever the session
    // processes events; before and after the exchange window exists this does nothing.
    void ProcessPendingEvents() override {
        if (runningWindow) runningWindow->ProcessEvents();
    }
    // Progress percentages are dropped; each status text becomes one stderr line.
    std::unique_ptr<TProgressPort> OpenStatusWindow(const std::string&) override {
        class TStatus : public TProgressPort {
        public:
            void SetProgress(int) override {}
            void ShowStatus(const std::string& text) override {
                std::cerr << "mirvak-exchange: " << Printable(text) << '\n';
            }
        };
        return std::make_unique<TStatus>();
    }

    // Stays true once set; main turns it into exit code 1.
    bool failed = false;

private:
    bool yes_;
};

// True when another program holds one of the customer's own tables for
// itself (an exchange running on the folder): only then is a lock the reason
// the tables did not open.
bool TablesHeldElsewhere(const fs::path& folder) {
    // A table file that cannot be opened is skipped, not counted as held.
    for (const char* name : {"PARAMS.DBF", "CLIENTS.DBF", "ARCHIV_H.DBF", "ARCHIV.DBF"}) {
        const fs::path file = ResolveFileName(folder / name);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // Only a refused non-blocking shared lock (EWOULDBLOCK) counts as held; any other flock
        // error counts as free. Closing the descriptor gives back a lock this check obtained.
        const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        if (held) return true;
    }
    return false;
}

// The exchange window on the terminal.
class TCommandLineWindow : public THeadlessExchangeWindow {
public:
    // Whether stderr is a terminal is decided once; progress is drawn only there, so redirected
    // logs get no carriage-return lines.
    TCommandLineWindow() : terminal_(isatty(STDERR_FILENO) == 1) {
        OnEvents = [](TExchangeControl& control) {
            if (interrupted.exchange(false)) control.Cancel();
        };
        // Registers itself for TCommandLinePort::ProcessPendingEvents; the destructor unregisters,
        // so one such window exists at a time.
        runningWindow = this;
    }
    ~TCommandLineWindow() override {
        runningWindow = nullptr;
        // Clears any percentage left on the line, so later output does not start after it.
        EndProgressLine();
    }

    void SetCaption(const std::string& caption) override { Line(caption); }
    void SetStatus(const std::string& text) override {
        if (!text.empty()) Line(text);
    }
    // Prints only when the text changes, so a retry text repeated on every event appears once.
    void SetRetryText(const std::string& text) override {
        if (text != lastRetry_) Line(text);
        lastRetry_ = text;
    }
    void SetLastError(const std::string& text) override { Line("Ошибка: " + text); }
    // Each percentage is written after a carriage return and overwrites the one before on the same
    // line.
    void SetProgressBar(int percent) override {
        if (!terminal_) return;
        std::cerr << "\r  " << percent << "% " << std::flush;
        progressShown_ = true;
    }
    // Result lines go to stdout, apart from the status lines on stderr; the flag argument is
    // ignored.
    void ShowResult(const std::vector<std::string>& lines, bool) override {
        EndProgressLine();
        for (const std::string& line : lines) std::cout << Printable(line) << '\n';
        std::cout.flush();
    }

private:
    // Returns to the line start, blanks the percentage and returns again, so the next text starts
    // at column one.
    void EndProgressLine() {
        if (progressShown_) std::cerr << "\r      \r";
        progressShown_ = false;
    }
    // Every status line first closes an open progress line.
    void Line(const std::string& text) {
        EndProgressLine();
        std::cerr << Printable(text) << '\n';
    }

    bool terminal_;
    bool progressShown_ = false;
    std::string lastRetry_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    bool receive = false, send = false, info = false, yes = false;
    // Arguments are read in order; a repeated --data-dir keeps the last folder.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--data-dir") {
            if (i + 1 >= argc) return Usage("--data-dir needs a folder");
            dir = argv[++i];
        } else if (arg == "--receive") {
            receive = true;
        } else if (arg == "--send") {
            send = true;
        } else if (arg == "--info") {
            info = true;
        } else if (arg == "--yes") {
            yes = true;
        } else {
            return Usage("unknown argument \"" + arg + "\"");
        }
    }
    if (dir.empty()) return Usage("--data-dir is required");
    std::error_code ec;
    // A folder that cannot be made absolute or is not a directory fails with exit 1, not usage
    // code 2.
    const fs::path folder = fs::absolute(dir, ec);
    if (ec || !fs::is_directory(folder)) {
        std::cerr << "mirvak-exchange: no such data folder: " << dir << '\n';
        return 1;
    }
    // No action flag given means receive and send, as the main window's buttons do.
    if (!receive && !send && !info) receive = send = true;

    // The port is installed for the whole run; the signals come before the tables open, so an
    // early Ctrl-C stays in the flag until the window's first event processing cancels.
    TCommandLinePort port(yes);
    TUserInterfaceScope scope(port);
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    try {
        TDM dm(folder);
        if (dm.StartFailed()) {
            // The lock hint is added only when TablesHeldElsewhere finds a held table.
            std::cerr << "mirvak-exchange: the tables of " << folder.string()
                      << " cannot be opened"
                      << (TablesHeldElsewhere(folder) ? " (is the program exchanging there now?)"
                                                      : "")
                      << '\n';
            return 1;
        }
        const TDbfDataSet& params = dm.hdsParams;
        int actions = 0;
        if (receive) {
            actions |= ExchangeAction::GetPrice;
            // Descriptions and pictures come with the price list only when both PARAMS fields are
            // set.
            if (params.FieldByName("GET_INFO").AsBoolean() &&
                params.FieldByName("DEF_INFO").AsBoolean())
                actions |= ExchangeAction::GetInfo;
        }
        if (info) actions |= ExchangeAction::GetInfo;
        // Sending adds only what exists, so --send with no orders and no user files ends at the
        // "nothing to send" check with exit 0.
        if (send) {
            if (HasOrdersToSend(dm)) actions |= ExchangeAction::SendOrders;
            if (dm.HasUserFiles()) actions |= ExchangeAction::SendFiles;
        }
        if (actions == 0) {
            std::cerr << "mirvak-exchange: nothing to send\n";
            return 0;
        }

        // Created only now, so runningWindow stays null while the actions are chosen.
        TCommandLineWindow window;
        TExchangeSetup setup(window);
        setup.interactive = false;
        setup.leaveForDesktop = true;
        TExchangeOutcome outcome;
        try {
            outcome = RunExchange(dm, actions, setup);
        } catch (const Exception& e) {
            // Only this exact message gets the folder hint; other exceptions go on to the outer
            // handlers.
            if (e.Message() == "Обмен информацией должен проводиться монопольно") {
                std::cerr << "mirvak-exchange: " << e.Message()
                          << " (another program has the data folder " << folder.string()
                          << " open)\n";
                return 1;
            }
            throw;
        }
        // A started update counts as success without looking at the exchange result.
        if (outcome.updateStarted) {
            std::cerr << "mirvak-exchange: a signed program update was received and handed to the package installer\n";
            return 0;
        }
        if (!outcome.ran) {
            std::cerr << "mirvak-exchange: the exchange did not start\n";
            return 1;
        }
        // Exit 0 needs both an Ok result and no error notice shown through the port.
        return outcome.result == TModalResult::Ok && !port.failed ? 0 : 1;
    } catch (const EAbort&) {
        std::cerr << "mirvak-exchange: cancelled\n";
        return 1;
    } catch (const Exception& e) {
        std::cerr << "mirvak-exchange: " << e.Message() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "mirvak-exchange: " << FailureText(e) << '\n';
        return 1;
    }
}
