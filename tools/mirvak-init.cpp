// mirvak-init: makes a fresh data folder as an installer ships it, optionally
// with a demo supplier as if a first exchange had already run.
//
//   mirvak-init [--force] DIR
//   mirvak-init --demo [--rows N] [--server URL [--login USER:PASS]] [--force] DIR
//   either one with --update-key FILE: the supplier's public key for updates
//
// Exit codes: 0 made, 1 failed (the message on stderr), 2 usage error.

#include <chrono>
#include <exception>
#include <iostream>
#include <string>

#include "common/FixedFormat.h"
#include "exchange/UpdateKey.h"
#include "exchange/UpdateSignature.h"
#include "common/SystemErrorText.h"
#include "store/Installation.h"

namespace {

// Printed to stdout for --help (exit 0) and to stderr after a usage problem (exit 2).
const char* const kUsage =
    "usage: mirvak-init [--demo [--rows N] [--server URL [--login USER:PASS]]] [--update-key FILE]\n"
    "                   [--force] DIR\n"
    "  Makes the data folder DIR: its subfolders, PARAMS and CLIENTS (enciphered),\n"
    "  ARCHIV_H, ARCHIV, FILTERS and TYPES with their index tags.\n"
    "  --demo        adds a demo supplier: a price list of N rows (default 20000)\n"
    "                with pictures and descriptions, filters, types and two more\n"
    "                clients, as if a first exchange had already run\n"
    "  --server URL  the exchange server PARAMS points at (http:// or https://)\n"
    "  --login USER:PASS  the user name and password on that server\n"
    "  --update-key FILE  the supplier's public key (PEM, Ed25519) that program\n"
    "                updates are checked against, kept as DIR/openssl/update-key.pem\n"
    "  --force       replaces the tables of a folder that already holds some\n";

// Prints the problem (when there is one) and the usage text to stderr; returns 2 for main to
// return.
int Usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "mirvak-init: " << problem << '\n';
    std::cerr << kUsage;
    return 2;
}

}  // namespace

// Parses the options, checks how they combine and checks the key file before anything is made;
// then it makes the folder, installs the key and reports the counts and time.
int main(int argc, char** argv) {
    TInstallationOptions options;
    std::string dir;
    bool rowsGiven = false;
    std::string updateKey;
    bool serverGiven = false;
    bool loginGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and advances i past it; when none is left it throws a string,
        // which the catch below turns into a usage error, e.g. a trailing "--rows".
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
                // The text must parse as an integer and be at least 1: "0" and "abc" are both
                // usage errors.
                if (!FixedFormat::TryStrToInt(text, options.rows) || options.rows < 1)
                    return Usage("--rows needs a positive number, not \"" + text + "\"");
                rowsGiven = true;
            } else if (arg == "--server") {
                options.server = value("--server");
                serverGiven = true;
            } else if (arg == "--update-key") {
                updateKey = value("--update-key");
            } else if (arg == "--login") {
                const std::string login = value("--login");
                // Splits at the first colon: "u:a:b" gives password "a:b", and "u:" gives an empty
                // password. ":p" (empty user) and text without a colon are rejected.
                const size_t colon = login.find(':');
                if (colon == 0 || colon == std::string::npos)
                    return Usage("--login needs USER:PASS, not \"" + login + "\"");
                options.user = login.substr(0, colon);
                options.password = login.substr(colon + 1);
                loginGiven = true;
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
    // Checked after the loop, so the order of the options does not matter.
    if ((rowsGiven || serverGiven) && !options.demo)
        return Usage("--rows and --server need --demo");
    if (loginGiven && !serverGiven) return Usage("--login needs --server");

    // The key is checked before anything is made, so a bad key file leaves DIR untouched; this is
    // exit 1, not a usage error.
    if (!updateKey.empty() && !IsUpdateKeyFile(updateKey)) {
        std::cerr << "mirvak-init: " << updateKey
                  << " holds no Ed25519 public key (PEM \"PUBLIC KEY\")\n";
        return 1;
    }
    try {
        // The time covers both making the folder and installing the key.
        const auto start = std::chrono::steady_clock::now();
        const TInstallationReport report = MakeInstallation(dir, options);
        // Installed only after the folder was made; a failure in either is caught below with exit
        // 1.
        if (!updateKey.empty()) InstallUpdateKey(dir, updateKey);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        std::cout << "made " << dir << ": " << report.tables << " tables";
        // Price row and picture counts are printed only for a demo folder.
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
