#pragma once
// The demo supplier of an installation (Installation.h): its price list with
// pictures and descriptions, its filters, goods types and clients. Every
// value comes from the options' seed.

#include <filesystem>

#include "store/Installation.h"

class TDbfDataSet;

struct TDemoReport {
    int tables = 0;
    int rows = 0;
    int images = 0;
    std::filesystem::path priceFile;
};

// Two more clients with their own formulas; the second one's price lists are
// enciphered with its password. The dataset is open and empty of them.
void AddDemoClients(TDbfDataSet& clients);
// Two supplier filters.
void AddDemoFilters(TDbfDataSet& filters);
// The goods types with their row colours.
void AddDemoTypes(TDbfDataSet& types);
// The price lists (one plain, one enciphered for the second demo client), the
// pictures in "images" and the descriptions table INFO.
TDemoReport MakeDemoPriceList(const std::filesystem::path& dir,
                              const TInstallationOptions& options);
