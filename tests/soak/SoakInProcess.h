#pragma once
// The long in-process part of the soak run: one data module for every day,
// as the program keeps it from start to end. Each day the supplier's price
// list changes, the exchange receives it, orders are typed and sent (now and
// then with a cut connection, an answer 500 or a short upload on the way,
// written to the fault proxy's control file) and the tables are packed at the
// end of each week. The resident memory is taken after the first day and at
// the end.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TInProcessOptions {
    std::filesystem::path dataFolder;
    std::filesystem::path supplierTable;  // the price table the supplier publishes
    std::filesystem::path serverPrices;   // the server's prices folder
    std::filesystem::path ledger;
    std::filesystem::path faultControl;  // empty: no faults
    std::filesystem::path pidFile;       // named in the control file
    int firstDay = 1;
    int days = 2;
    uint64_t seed = 1;
    int minLines = 100;
    int maxLines = 600;
    int minOrders = 3;
    int maxOrders = 10;
    int faultRate = 20;
};

struct TInProcessReport {
    int orders = 0;
    int lines = 0;
    int faults = 0;
    int sendsFailed = 0;
    int receives = 0;
    int packs = 0;
    long rssAfterFirstDayKb = 0;
    long rssEndKb = 0;
    std::vector<long> rssPerDayKb;
    std::vector<std::string> faultsFound;
};

TInProcessReport RunInProcess(const TInProcessOptions& options);

// VmRSS of this process in KiB (0 when unknown).
long ResidentKb();
