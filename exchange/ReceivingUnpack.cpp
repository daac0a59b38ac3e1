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
#include "exchange/Unpacker.h"
#include "store/DModule.h"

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

}  // namespace

void UnpackReceivedFiles(TReceiveContext& context, TProgressPort& progress,
                         const std::function<bool()>& cancelled) {
    TDM& dm = context.dm;
    TSessionServices& session = context.session;
    dm.ClearTmpFolder();
    TSupplierTablesClosed closed(dm);
    TUnpacker unpacker(progress, cancelled);
    // Until its unpacking ends, each received copy is dated a day before the
    // server's file: a Cancel or a killed program on the way leaves it to be
    // fetched and unpacked by the next exchange instead of passing for the
    // unchanged file that was unpacked already.
    std::vector<std::pair<fs::path, TDateTime>> copies;
    for (const TUnpackEntry& entry : context.lists.unpackList) {
        const fs::path archive = dm.DataFile("in", entry.name);
        if (!ArchiveKindOf(archive)) continue;
        const TDateTime time = FileDateOf(archive);
        if (time != 0 && SetFileDateOf(archive, time - 1)) copies.emplace_back(archive, time);
    }
    const auto unpacked = [&](const fs::path& archive) {
        for (const auto& [path, time] : copies)
            if (path == archive) SetFileDateOf(path, time);
    };
    for (const TUnpackEntry& entry : context.lists.unpackList) {
        const fs::path archive = dm.DataFile("in", entry.name);
        const std::optional<TArchiveKind> kind = ArchiveKindOf(archive);
        if (!kind) continue;
        session.ShowStatus(UnpackStatusText(entry.kind));
        try {
            unpacker.Unpack(archive, *kind, UnpackTargetFolder(entry.kind, dm.DataFolder()));
        } catch (const EAbort&) {
            throw;
        } catch (const Exception&) {
            // A damaged copy carries the server's time and, once whole, its
            // size: kept, it would pass for the unchanged file in every later
            // attempt and session and never be fetched again.
            std::error_code ignored;
            fs::remove(archive, ignored);
            throw;
        }
        unpacked(archive);
        session.SetProgress(0);
        session.CheckCancel();
    }

    const bool received =
        context.flags.priceListReceived || context.flags.descriptionsReceived;
    closed.Reopen(received);
    if (context.flags.descriptionsReceived && fs::exists(dm.DataFile("INFO.DBF"))) {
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
