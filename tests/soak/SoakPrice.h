#pragma once
// The supplier's price list of a simulated day: yesterday's table with some
// prices changed, some goods removed and some new goods added (copies of
// existing rows under new codes, marked new). The table is changed in place
// and packed.

#include <cstdint>
#include <filesystem>

struct TPriceDayReport {
    int rows = 0;
    int changed = 0;
    int removed = 0;
    int added = 0;
};

TPriceDayReport MakeDayPriceList(const std::filesystem::path& table, int day, uint64_t seed);
