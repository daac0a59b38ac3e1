#pragma once
// The soak run's final check against its ledger: every order typed is either
// on the server (its package table holding exactly the typed lines with the
// typed prices, its settings the comment, the sum and the number of lines) or
// still in the orders folder with the same lines, never both and never
// neither; the archive holds one delivered entry (with its lines) for each
// order on the server and none for an order still here.

#include <filesystem>
#include <string>
#include <vector>

struct TCheckReport {
    int orders = 0;
    int lines = 0;
    int onServer = 0;
    int inOrders = 0;
    std::vector<std::string> problems;
};

TCheckReport CheckSoak(const std::filesystem::path& dataFolder,
                       const std::filesystem::path& serverOrders,
                       const std::filesystem::path& ledger);
