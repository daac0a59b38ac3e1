/*
 * Runs the long in-process soak with one TDM kept open across every day. Each day RunInProcess
 * publishes a price list, receives it, types orders, may write a fault line for the proxy, sends,
 * and packs weekly. Publish zips the supplier table with the zip tool and moves its time forward,
 * and WriteControl writes the proxy's control file before and after each send. Exchange runs one
 * headless exchange action. Unexpected outcomes are collected as text in faultsFound, and resident
 * memory is sampled after every day.
 */
#include "tests/soak/SoakInProcess.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "common/Exceptions.h"
#include "exchange/Exchange.h"
#include "exchange/ExchangeRun.h"
#include "exchange/HeadlessExchangeWindow.h"
#include "store/DModule.h"
#include "tests/soak/SoakPrice.h"
#include "tests/soak/SoakRandom.h"
#include "tests/soak/SoakTyping.h"

namespace fs = std::filesystem;

// Reads /proc/self/status word by word until VmRSS: and returns the number after it, skipping the
// rest of each other line. It returns 0 when the file or key is absent.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

namespace {

// Wraps the path in single quotes for the shell and turns each embedded quote into '\'', so a name
// such as it's stays one word.
std::string Quoted(const fs::path& path) {
    std::string text = "'";
    for (char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// The supplier publishes the day's list: zipped into the server's prices
// folder and dated 10 seconds further on per day (the days come seconds
// apart; a time within 1.3 seconds of the copy's would read as the same file).
void Publish(const TInProcessOptions& o, int day) {
    // The old archive is removed first, because zip adds to an existing archive rather than
    // replacing it.
    const fs::path archive = o.serverPrices / "price.zip";
    fs::remove(archive);
    const std::string command = "cd " + Quoted(o.supplierTable.parent_path()) + " && zip -q -X " +
                                Quoted(archive) + " " + Quoted(o.supplierTable.filename());
    if (std::system(command.c_str()) != 0) throw Exception("zip failed: " + command);
    // For example, day 3 is dated now plus 30 seconds, so each day's archive is newer than the
    // previous one.
    fs::last_write_time(archive, fs::file_time_type::clock::now() + std::chrono::seconds(10 * day));
}

void WriteControl(const TInProcessOptions& o, const std::string& line) {
    // Without a control file no fault is ever armed, so nothing is written.
    if (o.faultControl.empty()) return;
    // Truncated on each write, so the file holds only the latest line.
    std::ofstream(o.faultControl, std::ios::trunc) << line << '\n';
}

// Runs one action with no questions asked. Success needs both that the run started and that it
// ended with Ok.
bool Exchange(TDM& dm, int actions) {
    THeadlessExchangeWindow window;
    TExchangeSetup setup(window);
    setup.interactive = false;
    const TExchangeOutcome outcome = RunExchange(dm, actions, setup);
    return outcome.ran && outcome.result == TModalResult::Ok;
}

}  // namespace

TInProcessReport RunInProcess(const TInProcessOptions& o) {
    TInProcessReport report;
    if (!o.pidFile.empty()) std::ofstream(o.pidFile, std::ios::trunc) << getpid() << '\n';
    // Mixes the first day into the seed so a run continued from another first day draws
    // differently. For example, seed 1 with first day 1 gives 104730.
    TSoakRandom random(o.seed * 104729ULL + static_cast<uint64_t>(o.firstDay));
    TDM dm(o.dataFolder);
    if (dm.StartFailed()) throw Exception("the tables did not open");
    static const char* const kModes[] = {"cut", "cut-after", "500", "500-after", "short"};
    for (int day = o.firstDay; day < o.firstDay + o.days; ++day) {
        MakeDayPriceList(o.supplierTable, day, o.seed);
        Publish(o, day);
        // A failed receive is recorded, but the day still goes on to typing and sending.
        if (Exchange(dm, ExchangeAction::GetPrice)) ++report.receives;
        else report.faultsFound.push_back("day " + std::to_string(day) + ": the receive failed");

        // Draws the order count between minOrders and maxOrders and hands TypeOrders the ledger
        // file.
        const TTypingReport typed = TypeOrders(dm, random, random.Between(o.minOrders, o.maxOrders), day, o.minLines,
                                               o.maxLines, o.ledger);
        report.orders += typed.orders;
        report.lines += typed.lines;
        for (const std::string& f : typed.faults)
            report.faultsFound.push_back("day " + std::to_string(day) + ": " + f);

        bool fault = false;
        // A fault is drawn only when a control file is set, with faultRate as a percentage: 20
        // arms about one day in five. The line names the day, one of five modes, a first value
        // from 1 to 12, a span of 1 or 2 and the pid file.
        if (!o.faultControl.empty() && random.Below(100) < o.faultRate) {
            fault = true;
            ++report.faults;
            const int first = random.Between(1, 12);
            const char* const mode = kModes[random.Below(5)];
            const int span = random.Chance(50) ? 1 : 2;
            WriteControl(o, "m" + std::to_string(day) + " " + mode + " " + std::to_string(first) +
                                " " + std::to_string(span) + " " + o.pidFile.string());
        }
        // Sends only when the module has orders. A failed send counts as a found fault only on a
        // day with no armed fault.
        if (dm.HasOrders() && !Exchange(dm, ExchangeAction::SendOrders)) {
            ++report.sendsFailed;
            if (!fault)
                report.faultsFound.push_back("day " + std::to_string(day) +
                                             ": the send failed without a fault");
        }
        // Replaces the day's line with mode none after every send, whether or not a fault was
        // armed.
        WriteControl(o, "m" + std::to_string(day) + "-done none 0 0 " + o.pidFile.string());
        // Uses the day number itself, so days 7, 14 and so on pack, whatever firstDay is.
        if (day % 7 == 0) {
            dm.PackTables();
            ++report.packs;
        }
        report.rssPerDayKb.push_back(ResidentKb());
        if (day == o.firstDay) report.rssAfterFirstDayKb = report.rssPerDayKb.back();
        std::cerr << "mirvak-soak: in-process day " << day << ": " << typed.orders
                  << " orders, rss " << report.rssPerDayKb.back() << " KiB\n";
    }
    // The end sample is taken after the data module is torn down.
    dm.DataModuleDestroy();
    report.rssEndKb = ResidentKb();
    return report;
}
