// Unpacking of the received archives after the connection is closed, and the
// supplier tables' tags made anew for what came.
#include <filesystem>
#include <utility>
#include <vector>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/MainWindowPort.h"
#include "engine/data/DbfDataSet.h"
#include "exchange/Receiving.h"
#include "exchange/SessionServices.h"
#include "engine/text/DbfNumber.h"
#include "engine/text/TextCase.h"
#include "exchange/ArchiveDestinations.h"
#include "exchange/ReceivedNotes.h"
#include "exchange/Unpacker.h"
#include "store/DModule.h"
#include "store/PriceNames.h"
#include "store/SupplierTableCheck.h"

namespace fs = std::filesystem;

namespace {

// Rebuilds one tag of a supplier table ("id" of FILTERS, "type" of TYPES): the
// index delivered with the archive may not fit the table, so the table opens
// without it for the rebuild.
void RebuildTag(TDbfDataSet& table, const std::string& file, const std::string& tag) {
    const std::vector<std::string> indexFiles = table.IndexFiles();
    const std::string indexName = table.IndexName();
    table.Close();
    table.SetIndexFiles({});
    table.SetIndexName("");
    try {
        table.Open();
        table.AddIndexTag(file, tag, false, true, "", tag);
    } catch (...) {
        table.Close();
        table.SetIndexFiles(indexFiles);
        table.SetIndexName(indexName);
        throw;
    }
    table.Close();
    table.SetIndexFiles(indexFiles);
    table.SetIndexName(indexName);
}

// FILTERS and TYPES are closed while the archives replace their files and
// open again afterwards, also when unpacking fails.
class TSupplierTablesClosed {
public:
    explicit TSupplierTablesClosed(TDM& dm) : dm_(dm), infoOpen_(dm.hdsInfo.Active()) {
        dm_.hdsInfo.Close();
        dm_.hdsFilters.Close();
        dm_.hdsTypes.Close();
    }
    ~TSupplierTablesClosed() {
        if (reopened_) return;
        try {
            Reopen(false);
            ReopenDescriptions();
        } catch (...) {
            // The unpacking's own error is the one to report.
        }
    }
    TSupplierTablesClosed(const TSupplierTablesClosed&) = delete;
    TSupplierTablesClosed& operator=(const TSupplierTablesClosed&) = delete;

    void Reopen(bool rebuild) {
        reopened_ = true;
        if (fs::exists(dm_.DataFile("FILTERS.DBF"))) {
            if (rebuild) RebuildTag(dm_.hdsFilters, "Filters.cdx", "id");
            dm_.hdsFilters.Open();
            if (rebuild) dm_.FillFilters();
        }
        if (fs::exists(dm_.DataFile("TYPES.DBF"))) {
            if (rebuild) RebuildTag(dm_.hdsTypes, "Types.cdx", "type");
            dm_.hdsTypes.Open();
        }
    }

    // The descriptions linked to the open order, when they were open before.
    void ReopenDescriptions() {
        if (infoOpen_) dm_.OpenDescriptions();
    }

private:
    TDM& dm_;
    bool infoOpen_;
    bool reopened_ = false;
};

// An archive whose content may not go into place.
class EArchiveRefused : public Exception {
public:
    using Exception::Exception;
};

// The unpack list, then what earlier sessions received whole and never
// unpacked (a name listed twice, in any letter case, once).
std::vector<TUnpackEntry> EntriesToUnpack(TDM& dm, const std::vector<TUnpackEntry>& listed,
                                          const TReceivedNotes& notes) {
    std::vector<TUnpackEntry> entries;
    const auto add = [&](const TUnpackEntry& entry) {
        for (const TUnpackEntry& present : entries)
            if (SameText(present.name, entry.name)) return;
        entries.push_back(entry);
    };
    for (const TUnpackEntry& entry : listed) add(entry);
    for (const TUnpackEntry& entry : notes.WholeEntries())
        if (fs::is_regular_file(dm.DataFile("in", entry.name))) add(entry);
    return entries;
}

// The current client's price-list file names.
std::vector<std::string> CurrentPriceFiles(TDM& dm) {
    std::vector<std::string> names;
    if (!dm.hdsClients.Active() || dm.hdsClients.IsEmpty()) return names;
    for (const TPriceName& item : ParsePriceNames(dm.hdsClients.FieldByName("PRICENAMES").AsString()))
        names.emplace_back(TrimBlanks(item.fileName));
    return names;
}

// Every entry may land where it does, and every supplier table in the
// archive opens with its key and holds the fields the program reads.
void CheckStagedArchive(TDM& dm, const TUnpackEntry& entry, const std::vector<std::string>& stems,
                        const fs::path& staging, const std::vector<TTreeItem>& items) {
    if (const auto fault = ArchiveDestinationFault(entry.kind, entry.name, stems, items))
        throw EArchiveRefused(*fault);
    if (entry.kind == TUnpackKind::Images) return;
    for (const TTreeItem& item : items) {
        const std::vector<TRequiredField>* fields = SupplierTableFields(item.path, stems);
        if (!fields) continue;
        const std::string key = IsPriceTableEntry(item.path, stems) ? dm.GetPriceKey() : "";
        if (const auto fault = SupplierTableFault(staging / item.path, *fields, key))
            throw EArchiveRefused("Архив " + EscapedName(entry.name) + " отклонен: " + *fault +
                                  ". Прежняя таблица оставлена");
    }
}

// Forgets a received copy: the next exchange fetches the file whole.
void DropCopy(TReceivedNotes& notes, const fs::path& archive, const std::string& name) {
    std::error_code ignored;
    fs::remove(archive, ignored);
    try {
        notes.Remove(name);
    } catch (const Exception&) {
        // A note left behind names a file that is gone: nothing is unpacked.
    }
}

}  // namespace

void UnpackReceivedFiles(TReceiveContext& context, TProgressPort& progress,
                         const std::function<bool()>& cancelled) {
    TDM& dm = context.dm;
    TSessionServices& session = context.session;
    dm.ClearTmpFolder();
    TReceivedNotes notes(dm.DataFile("in"));
    const std::vector<TUnpackEntry> entries = EntriesToUnpack(dm, context.lists.unpackList, notes);
    const std::vector<std::string> priceFiles = CurrentPriceFiles(dm);
    TSupplierTablesClosed closed(dm);
    TUnpacker unpacker(progress, cancelled);
    bool supplierTables = false, descriptions = false;
    for (const TUnpackEntry& entry : entries) {
        if (entry.kind == TUnpackKind::RequestedFile) continue;
        const fs::path archive = dm.DataFile("in", entry.name);
        const std::optional<TArchiveKind> kind = ArchiveKindOf(archive);
        if (!kind) continue;
        session.ShowStatus(UnpackStatusText(entry.kind));
        const std::vector<std::string> stems = PriceTableStems(priceFiles, entry.name);
        const auto check = [&](const fs::path& staging, const std::vector<TTreeItem>& items) {
            CheckStagedArchive(dm, entry, stems, staging, items);
        };
        try {
            unpacker.Unpack(archive, *kind, UnpackTargetFolder(entry.kind, dm.DataFolder()), check);
        } catch (const EAbort&) {
            throw;
        } catch (const EArchiveRefused& refused) {
            // The supplier's mistake, not the line's: the other archives go
            // on, the old files stay, and the next exchange fetches the
            // archive again once the supplier has put it right.
            session.AddResultLine(refused.Message());
            DropCopy(notes, archive, entry.name);
            continue;
        } catch (const EForbiddenArchiveEntry& refused) {
            session.AddResultLine("Архив " + EscapedName(entry.name) + " отклонен: " +
                                  refused.Message());
            DropCopy(notes, archive, entry.name);
            continue;
        } catch (const Exception&) {
            // A damaged copy carries the server's time and, once whole, its
            // size: kept, it would pass for the unchanged file in every later
            // attempt and session and never be fetched again.
            DropCopy(notes, archive, entry.name);
            throw;
        }
        notes.Remove(entry.name);
        supplierTables = supplierTables || entry.kind != TUnpackKind::Images;
        descriptions = descriptions || entry.kind == TUnpackKind::Descriptions;
        session.SetProgress(0);
        session.CheckCancel();
    }

    const bool received = context.flags.priceListReceived ||
                          context.flags.descriptionsReceived || supplierTables;
    closed.Reopen(received);
    if ((context.flags.descriptionsReceived || descriptions) && fs::exists(dm.DataFile("INFO.DBF"))) {
        TDbfDataSet info;
        info.SetDatabaseName(dm.DataFolder().string());
        info.SetTableName(dm.DataFile("INFO.DBF").filename().string());
        info.SetTranslateASCII(true);
        info.Open();
        info.AddIndexTag("Info.cdx", "id", false, true, "", "id");
        info.Close();
    }
    closed.ReopenDescriptions();
    if (TMainWindowPort* window = dm.MainWindow()) window->UpdatePriceDate();
}
