#include "exchange/SentArchiveEntry.h"

#include "common/DataSetHelpers.h"
#include "engine/data/DbfDataSet.h"
#include "engine/text/CodePages.h"
#include "engine/text/TextCase.h"
#include "store/DModule.h"
#include "store/LocalTables.h"

namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

int32_t LatestUnsentEntry(TDM& dm, const std::string& number) {
    // A view of its own in ARCHIV_ID order: the window's cursor may stand in
    // another order or on one client's range.
    TDbfDataSet view;
    view.SetDatabaseName(dm.DataFolder().string());
    view.SetTableName(LocalTables::ArchivH().table);
    view.SetIndexFiles({LocalTables::ArchivH().indexFile});
    view.SetIndexName("ARCHIV_ID");
    view.SetReadOnly(true);
    view.Open();
    TField& id = view.FieldByName("ARCHIV_ID");
    TField& closed = view.FieldByName("CLOSED");
    TField& name = view.FieldByName("NUMBER");
    // The field keeps as many characters as it is wide: a longer number is
    // known by its beginning.
    std::string wanted = Trim(number);
    const std::string stored = Utf8ToCp1251(wanted);
    if (name.Size() > 0 && stored.size() > static_cast<size_t>(name.Size()))
        wanted = Trim(Cp1251ToUtf8(stored.substr(0, static_cast<size_t>(name.Size()))));
    // In ARCHIV_ID order the last match is the newest entry.
    int32_t latest = 0;
    for (view.First(); !view.Eof(); view.Next()) {
        if (!closed.AsBoolean() && SameText(Trim(name.AsString()), wanted)) latest = id.AsInteger();
    }
    return latest;
}

bool MarkEntryDelivered(TDM& dm, int32_t archivId) {
    if (archivId <= 0) return false;
    TDbfDataSet& headers = dm.hdsArchivH;
    TControlsDisabled disabled(headers);
    if (!headers.Locate("ARCHIV_ID", {TFieldValue(static_cast<int64_t>(archivId))})) return false;
    if (headers.FieldByName("CLOSED").AsBoolean()) return true;
    headers.Edit();
    try {
        headers.FieldByName("CLOSED").SetAsBoolean(true);
        headers.Post();
    } catch (...) {
        CancelIfEditing(headers);
        throw;
    }
    headers.FlushTable();
    return true;
}
