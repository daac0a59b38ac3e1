// Writing the supplier's parameter and client lists into PARAMS and CLIENTS.
#include "common/DataSetHelpers.h"
#include "common/FixedFormat.h"
#include "engine/data/DbfDataSet.h"
#include "store/ControlLines.h"
#include "store/DModule.h"

void TDM::ImportParams(const std::vector<std::string>& lines) {
    if (hdsParams.IsEmpty()) {
        hdsParams.Append();
        hdsParams.Post();
    }
    hdsParams.First();
    AssignFieldValues(hdsParams, lines);
}

void TDM::ImportClients(const std::vector<std::string>& lines) {
    if (hdsClients.IsEmpty()) {
        hdsClients.Append();
        hdsClients.Post();
    }
    const TBookmark position = hdsClients.GetBookmark();
    const std::string tag = hdsClients.IndexName();
    TControlsDisabled disabled(hdsClients);
    // Tag, position and controls come back also when the import fails.
    struct TRestore {
        TDbfDataSet& clients;
        const std::string& tag;
        const TBookmark& position;
        ~TRestore() {
            try {
                CancelIfEditing(clients);
                clients.SetIndexName(tag);
                if (!position.empty() && clients.BookmarkValid(position))
                    clients.GotoBookmark(position);
            } catch (...) {
                // The import's own error, if any, is the one to report.
            }
        }
    } restore{hdsClients, tag, position};
    hdsClients.SetIndexName("");

    int64_t id = 0;
    const std::optional<std::string> idText = ControlValue(lines, "ID");
    if (!idText || !FixedFormat::TryStrToInt(*idText, id) || id <= 0) {
        for (hdsClients.First(); !hdsClients.Eof(); hdsClients.Next())
            AssignFieldValues(hdsClients, lines);
        return;
    }
    if (!hdsClients.Locate("ID", {TFieldValue(id)}) &&
        !hdsClients.Locate("ID", {TFieldValue(int64_t{0})})) {
        hdsClients.Append();
        hdsClients.Post();
    }
    AssignFieldValues(hdsClients, lines);
}
