#include "store/DemoSupplier.h"

#include "engine/data/DbfDataSet.h"

void AddDemoClients(TDbfDataSet&) {}
void AddDemoFilters(TDbfDataSet&) {}
void AddDemoTypes(TDbfDataSet&) {}

TDemoReport MakeDemoPriceList(const std::filesystem::path&, const TInstallationOptions&) {
    return {};
}
