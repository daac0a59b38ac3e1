#pragma once
// The package of one order as the supplier receives it, built in the tmp
// folder under the order's number N:
//   N.dbf  a FoxPro 2 table with one record per ordered line (quantity above
//          zero) in the order's name order: ID, POSITION (the line's record
//          number in the order table), ORDER, PRICE (the client's price) and
//          TYPE; text in the OEM code page when PARAMS.ASCII is set;
//   N.ini  a copy of the order's own settings file with the client, the
//          archive entry and the order's figures written into "Options".
// The settings file reaches the disk before the table is built.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TDM;

// The field specifications of the package table, in their order.
const std::vector<std::string>& OrderPackageFields();

// What went into a package.
struct TOrderPackage {
    std::filesystem::path table;
    std::filesystem::path settings;
    int positions = 0;
    double sum = 0;
};

// Builds the package of the order open in the data module (shown under the
// filter of ordered rows) in folder, replacing files of the same name.
// archivId is the archive entry made for the order.
// REQUIRES: the order's client is the current client.
TOrderPackage BuildOrderPackage(TDM& dm, const std::filesystem::path& folder, int32_t archivId);
