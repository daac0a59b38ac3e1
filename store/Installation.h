#pragma once
// A fresh data folder as an installer ships it, and a demo supplier on top of
// it as if a first exchange had already run. mirvak-init, the tests and the
// benchmarks make their folders with it.
//
// The installation: the subfolders "orders", "old", "in", "out", "tmp",
// "images" and "openssl"; PARAMS (one record) and CLIENTS (one client), both
// enciphered with the fixed key; ARCHIV_H with its memo file, ARCHIV,
// FILTERS and TYPES, empty; every table with its index tags; the report
// templates "Order.frf", "Price.frf" and "Archiv.frf" where the folder has
// none of that name (store/DefaultTemplates.h).
//
// The demo adds a price list of `rows` rows with Cyrillic names, countries,
// boxes, stock, prices, types, price and NEW marks and pictures; colours in
// TYPES; descriptions in INFO; the supplier's message "message.htm"; two supplier filters; two clients with their own
// formulas (the second one's price list enciphered with its password); PARAMS
// pointing at `server`. Everything comes from a fixed seed: the same options
// make the same files.

#include <cstdint>
#include <filesystem>
#include <string>

struct TInstallationOptions {
    bool demo = false;
    int rows = 20000;
    // The exchange server, "http[s]://host[:port][/path]"; empty leaves PARAMS
    // without a server.
    std::string server;
    // The exchange login written into PARAMS (HTTP_NAME, HTTP_PASS); empty:
    // none.
    std::string user;
    std::string password;
    // Replace tables already in the folder.
    bool force = false;
    uint32_t seed = 20240101;
};

// What MakeInstallation made, for the tool's report and the tests.
struct TInstallationReport {
    int tables = 0;
    int priceRows = 0;
    int images = 0;
    std::filesystem::path priceFile;
};

// Makes the installation in dir (created when missing). Raises Exception
// "В папке %s уже есть таблицы" when dir already holds a table (a ".dbf" file
// directly in it) unless options.force; an options.rows below 1 or above
// 1 000 000 or a server that is not an http or https address raise Exception
// too, before anything is written.
TInstallationReport MakeInstallation(const std::filesystem::path& dir,
                                     const TInstallationOptions& options);

// The parts of a server address as PARAMS keeps them: HTTP_HOST is the host
// followed by the path ("shop.example/exchange/"), HTTP_PORT the port (80 or
// 443 when none is given), HTTP_SSL for https. False for anything that is not
// an http or https address.
struct TServerAddress {
    std::string host;
    int port = 80;
    bool ssl = false;
};
bool ParseServerAddress(const std::string& url, TServerAddress& address);
