// Writing the supplier's parameter and client lists into PARAMS and CLIENTS.
#include "common/DataSetHelpers.h"
#include "common/RecordOrderWalk.h"
#include "common/FixedFormat.h"
#include "engine/data/DbfDataSet.h"
#include "store/ControlLines.h"
#include "store/DModule.h"

std::vector<std::string> TDM::ImportParams(const std::vector<std::string>& lines) {
    if (hdsParams.IsEmpty()) {
        hdsParams.Append();
        hdsParams.Post();
    }
    hdsParams.First();
    return ApplySupplierLines(hdsParams, lines);
}

std::vector<std::string> TDM::ImportClientRecord(const std::vector<std::string>& lines) {
    return ApplySupplierLines(hdsClients, lines);
}

std::vector<std::string> TDM::ImportClients(const std::vector<std::string>& lines) {
    if (hdsClients.IsEmpty()) {
        hdsClients.Append();
        hdsClients.Post();
    }
    TControlsDisabled disabled(hdsClients);
    // Tag, position and controls come back also when the import fails.
    const TRecordOrderWalk walk(hdsClients);

    int64_t id = 0;
    const std::optional<std::string> idText = ControlValue(lines, "ID");
    if (!idText || !FixedFormat::TryStrToInt(*idText, id) || id <= 0) {
        // The same lines for every client: their refusals are told once.
        std::vector<std::string> refusals;
        for (hdsClients.First(); !hdsClients.Eof(); hdsClients.Next()) {
            std::vector<std::string> these = ApplySupplierLines(hdsClients, lines);
            if (refusals.empty()) refusals = std::move(these);
        }
        return refusals;
    }
    if (!hdsClients.Locate("ID", {TFieldValue(id)}) &&
        !hdsClients.Locate("ID", {TFieldValue(int64_t{0})})) {
        hdsClients.Append();
        hdsClients.Post();
    }
    return ApplySupplierLines(hdsClients, lines);
}
