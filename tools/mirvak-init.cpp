// mirvak-init: makes a fresh data folder as an installer ships it, optionally
// with a demo supplier as if a first exchange had already run.
//
//   mirvak-init [--force] DIR
//   mirvak-init --demo [--rows N] [--server URL] [--force] DIR
//
// Exit codes: 0 made, 1 failed (the message on stderr), 2 usage error.

#include <chrono>
#include <exception>
#include <iostream>
#include <string>

#include "common/FixedFormat.h"
#include "common/SystemErrorText.h"
#include "store/Installation.h"

namespace {

const char* const kUsage =
    "usage: mirvak-init [--demo [--rows N] [--server URL]] [--force] DIR\n"
    "  Makes the data folder DIR: its subfolders, PARAMS and CLIENTS (enciphered),\n"
    "  ARCHIV_H, ARCHIV, FILTERS and TYPES with their index tags.\n"
    "  --demo        adds a demo supplier: a price list of N rows (default 20000)\n"
    "                with pictures and descriptions, filters, types and two more\n"
    "                clients, as if a first exchange had already run\n"
    "  --server URL  the exchange server PARAMS points at (http:// or https://)\n"
    "  --force       replaces the tables of a folder that already holds some\n";

int Usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "mirvak-init: " << problem << '\n';
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    TInstallationOptions options;
    std::string dir;
    bool rowsGiven = false;
    bool serverGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) throw std::string(name) + " needs a value";
            return argv[++i];
        };
        try {
            if (arg == "--help" || arg == "-h") {
                std::cout << kUsage;
                return 0;
            } else if (arg == "--demo") {
                options.demo = true;
            } else if (arg == "--force") {
                options.force = true;
            } else if (arg == "--rows") {
                const std::string text = value("--rows");
                if (!FixedFormat::TryStrToInt(text, options.rows) || options.rows < 1)
                    return Usage("--rows needs a positive number, not \"" + text + "\"");
                rowsGiven = true;
            } else if (arg == "--server") {
                options.server = value("--server");
                serverGiven = true;
            } else if (arg.rfind("--", 0) == 0) {
                return Usage("unknown option " + arg);
            } else if (dir.empty()) {
                dir = arg;
            } else {
                return Usage("one folder only");
            }
        } catch (const std::string& problem) {
            return Usage(problem);
        }
    }
    if (dir.empty()) return Usage("no folder given");
    if ((rowsGiven || serverGiven) && !options.demo)
        return Usage("--rows and --server need --demo");

    try {
        const auto start = std::chrono::steady_clock::now();
        const TInstallationReport report = MakeInstallation(dir, options);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        std::cout << "made " << dir << ": " << report.tables << " tables";
        if (options.demo)
            std::cout << ", " << report.priceRows << " price rows, " << report.images
                      << " pictures";
        std::cout << " (" << ms << " ms)\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "mirvak-init: " << FailureText(e) << '\n';
        return 1;
    }
}
