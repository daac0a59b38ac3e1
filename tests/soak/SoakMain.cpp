// mirvak-soak: the data module's side of the soak run (scripts/soak drives
// it day by day, beside mirvak-exchange and the supplier's server).
//
//   mirvak-soak price TABLE --day N --seed S
//   mirvak-soak type DIR --day N --seed S --count K --ledger FILE [--lines MIN MAX]
//   mirvak-soak pack DIR
//   mirvak-soak check DIR SERVER_ORDERS LEDGER
//   mirvak-soak inprocess DIR --supplier TABLE --server-prices DIR --ledger FILE
//               --first-day N --days M --seed S [--lines MIN MAX] [--orders MIN MAX]
//               [--fault-control FILE --pid-file FILE --fault-rate P]
//
// Exit codes: 0 done (check: nothing wrong), 1 a fault was found or the work
// failed (on stderr), 2 usage error. Figures go to stdout as "key=value".

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/MessageBox.h"
#include "common/UserInterfacePort.h"
#include "store/DModule.h"
#include "tests/soak/SoakCheck.h"
#include "tests/soak/SoakInProcess.h"
#include "tests/soak/SoakPrice.h"
#include "tests/soak/SoakRandom.h"
#include "tests/soak/SoakTyping.h"

namespace {

// Printed for every usage error, either alone or after the error's message.
const char* const kUsage =
    "usage: mirvak-soak price TABLE --day N --seed S\n"
    "       mirvak-soak type DIR --day N --seed S --count K --ledger FILE [--lines MIN MAX]\n"
    "       mirvak-soak pack DIR\n"
    "       mirvak-soak check DIR SERVER_ORDERS LEDGER\n"
    "       mirvak-soak inprocess DIR --supplier TABLE --server-prices DIR --ledger FILE\n"
    "                   --first-day N --days M --seed S [--lines MIN MAX] [--orders MIN MAX]\n"
    "                   [--fault-control FILE --pid-file FILE --fault-rate P]\n";

// The boxes of a run without a user: notices printed, questions answered Yes.
class TSoakPort : public TUserInterfacePort {
public:
    // A box whose text starts with the fixed prefix is answered OK silently. Every other box is
    // printed to stderr, and an error-icon box is counted. The answer is Yes when offered,
    // otherwise the first button, or OK when there are none.
    int MessageBox(const std::string& text, const std::string&, unsigned flags) override {
        if (text.rfind("Заказ должен быть кратен", 0) == 0) return MsgBox::IdOk;
        std::cerr << "mirvak-soak: box: " << text << '\n';
        // The icon is taken from the 0xF0 bits of the flags, and only an exact IconError raises
        // errors, which makes type and pack exit 1.
        if ((flags & 0xF0) == MsgBox::IconError) ++errors;
        const std::vector<MsgBox::Result> buttons = MessageBoxButtons(flags);
        for (MsgBox::Result b : buttons)
            if (b == MsgBox::IdYes) return b;
        return buttons.empty() ? MsgBox::IdOk : buttons.front();
    }
    void BeginWait() override {}
    void EndWait() override {}
    void ProcessPendingEvents() override {}
    // Progress and status go nowhere; each call gets a fresh silent object.
    std::unique_ptr<TProgressPort> OpenStatusWindow(const std::string&) override {
        class TSilent : public TProgressPort {
        public:
            void SetProgress(int) override {}
            void ShowStatus(const std::string&) override {}
        };
        return std::make_unique<TSilent>();
    }
    // Error boxes seen so far. Type and Pack fail when this is not 0.
    int errors = 0;
};

// Holds the positional words and the values after each --option. A repeated option appends its
// values, but Int and Text read only the first.
struct TArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> options;
    // std::stoi throws invalid_argument for a non-number, which main turns into usage exit 2.
    int Int(const std::string& name, int fallback) const {
        const auto it = options.find(name);
        return it == options.end() ? fallback : std::stoi(it->second.at(0));
    }
    std::string Text(const std::string& name) const {
        const auto it = options.find(name);
        // A missing required option raises invalid_argument, which main reports as a usage error.
        if (it == options.end()) throw std::invalid_argument(name + " is required");
        return it->second.at(0);
    }
};

TArgs Parse(int argc, char** argv) {
    TArgs args;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            args.positional.push_back(arg);
            continue;
        }
        const int count = arg == "--lines" || arg == "--orders" ? 2 : 1;
        if (i + count >= argc) throw std::invalid_argument(arg + " needs a value");
        for (int k = 0; k < count; ++k) args.options[arg].push_back(argv[++i]);
    }
    return args;
}

// Day and seed default to 1. The four counts of the day's change go to stdout.
int Price(const TArgs& a) {
    const TPriceDayReport r = MakeDayPriceList(a.positional.at(0), a.Int("--day", 1),
                                               static_cast<uint64_t>(a.Int("--seed", 1)));
    std::cout << "rows=" << r.rows << " changed=" << r.changed << " removed=" << r.removed
              << " added=" << r.added << '\n';
    return 0;
}

// Seeds with seed times 7919 plus the day: seed 2 on day 3 gives 15841. Lines default to 100 to
// 600 and the order count to 3.
int Type(const TArgs& a, TSoakPort& port) {
    TDM dm(a.positional.at(0));
    if (dm.StartFailed()) return 1;
    const int day = a.Int("--day", 1);
    TSoakRandom random(static_cast<uint64_t>(a.Int("--seed", 1)) * 7919ULL +
                       static_cast<uint64_t>(day));
    int minLines = 100, maxLines = 600;
    if (a.options.count("--lines")) {
        minLines = std::stoi(a.options.at("--lines")[0]);
        maxLines = std::stoi(a.options.at("--lines")[1]);
    }
    const TTypingReport r = TypeOrders(dm, random, a.Int("--count", 3), day, minLines, maxLines,
                                       a.Text("--ledger"));
    // The module is destroyed before the exit code is chosen, so any error box raised while
    // closing is counted too.
    dm.DataModuleDestroy();
    std::cout << "orders=" << r.orders << " lines=" << r.lines << " box_stops=" << r.boxStops
              << " faults=" << r.faults.size() << '\n';
    for (const std::string& f : r.faults) std::cerr << "mirvak-soak: FAULT: " << f << '\n';
    // Fails on any typing fault or on any error box seen during the run.
    return r.faults.empty() && port.errors == 0 ? 0 : 1;
}

int Pack(const TArgs& a, TSoakPort& port) {
    TDM dm(a.positional.at(0));
    if (dm.StartFailed()) return 1;
    dm.PackTables();
    dm.DataModuleDestroy();
    // Packing succeeds only if no error box appeared while opening, packing or closing.
    return port.errors == 0 ? 0 : 1;
}

int Check(const TArgs& a) {
    // The three paths are the data folder, the server's orders folder and the ledger, in that
    // order.
    const TCheckReport r = CheckSoak(a.positional.at(0), a.positional.at(1), a.positional.at(2));
    std::cout << "orders=" << r.orders << " lines=" << r.lines << " on_server=" << r.onServer
              << " in_orders=" << r.inOrders << " problems=" << r.problems.size() << '\n';
    for (const std::string& p : r.problems) std::cerr << "mirvak-soak: FAULT: " << p << '\n';
    // Only the problems decide the exit code; the figures on stdout never do.
    return r.problems.empty() ? 0 : 1;
}

// --fault-control requires --pid-file as well, since Text throws without it. With neither option,
// no fault is drawn.
int InProcess(const TArgs& a) {
    TInProcessOptions o;
    o.dataFolder = a.positional.at(0);
    o.supplierTable = a.Text("--supplier");
    o.serverPrices = a.Text("--server-prices");
    o.ledger = a.Text("--ledger");
    if (a.options.count("--fault-control")) {
        o.faultControl = a.Text("--fault-control");
        o.pidFile = a.Text("--pid-file");
    }
    o.firstDay = a.Int("--first-day", 1);
    o.days = a.Int("--days", 2);
    o.seed = static_cast<uint64_t>(a.Int("--seed", 1));
    o.faultRate = a.Int("--fault-rate", 20);
    if (a.options.count("--lines")) {
        o.minLines = std::stoi(a.options.at("--lines")[0]);
        o.maxLines = std::stoi(a.options.at("--lines")[1]);
    }
    if (a.options.count("--orders")) {
        o.minOrders = std::stoi(a.options.at("--orders")[0]);
        o.maxOrders = std::stoi(a.options.at("--orders")[1]);
    }
    const TInProcessReport r = RunInProcess(o);
    // rss_last_day_kb is 0 when no day ran.
    std::cout << "orders=" << r.orders << " lines=" << r.lines << " faults=" << r.faults
              << " sends_failed=" << r.sendsFailed << " receives=" << r.receives
              << " packs=" << r.packs << " rss_after_first_day_kb=" << r.rssAfterFirstDayKb
              << " rss_last_day_kb=" << (r.rssPerDayKb.empty() ? 0 : r.rssPerDayKb.back())
              << " rss_end_kb=" << r.rssEndKb << '\n';
    // Per-day samples as one comma-separated list, for example rss_per_day_kb=51200,51340.
    std::cout << "rss_per_day_kb=";
    for (size_t i = 0; i < r.rssPerDayKb.size(); ++i)
        std::cout << (i ? "," : "") << r.rssPerDayKb[i];
    std::cout << '\n';
    for (const std::string& f : r.faultsFound) std::cerr << "mirvak-soak: FAULT: " << f << '\n';
    // Failed sends on a day with an armed fault are counted in sends_failed but do not fail the
    // run.
    return r.faultsFound.empty() ? 0 : 1;
}

}  // namespace

// Fewer than two words after the program name is a usage error before anything opens. The port
// goes to the TUserInterfaceScope for the whole run, so every command's boxes are answered by
// TSoakPort.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = argv[1];
    TSoakPort port;
    TUserInterfaceScope scope(port);
    try {
        const TArgs args = Parse(argc, argv);
        // A known command with the wrong number of positional words falls through to the usage
        // text and exit 2.
        if (command == "price" && args.positional.size() == 1) return Price(args);
        if (command == "type" && args.positional.size() == 1) return Type(args, port);
        if (command == "pack" && args.positional.size() == 1) return Pack(args, port);
        if (command == "check" && args.positional.size() == 3) return Check(args);
        if (command == "inprocess" && args.positional.size() == 1) return InProcess(args);
        std::cerr << kUsage;
        return 2;
    } catch (const std::invalid_argument& e) {
        std::cerr << "mirvak-soak: " << e.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "mirvak-soak: " << e.what() << '\n';
        return 1;
    }
}
