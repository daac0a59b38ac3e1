// Packing the tables that lose records: CLIENTS, ARCHIV_H and ARCHIV, after
// every exchange session and on the user's command.
//
// A table is never packed in place: with the table held for ourselves, its
// files are copied into "tmp", the copy is packed and its index tags are made
// anew, and then the copy replaces the table: the old index file is deleted,
// the packed table file is renamed over the old one, and the new index file
// takes its place. Each rename is atomic, so a pack cut short at any moment
// leaves either the old table or the packed one, every kept record exactly
// once, and at worst no index file, which the next open rebuilds from the
// tags' descriptions without asking. The memo file stays: a pack keeps the memo
// blocks of every record where they are.
#include <set>

#include "common/DataSetHelpers.h"
#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/Hourglass.h"
#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"
#include "engine/text/FileNameCase.h"
#include "store/DModule.h"
#include "store/LocalTables.h"
#include "store/TagDescription.h"

namespace fs = std::filesystem;

namespace {

void Rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) RaiseOSError(ec, to.string());
}

// Packs the open, exclusive table into work and puts the result in its place.
void PackIntoNewFile(TDbfDataSet& table, const TLocalTable& local, const fs::path& work) {
    table.FlushTable();
    const fs::path tableFile = table.TableFileName();
    const fs::path folder = tableFile.parent_path();
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (ec) RaiseOSError(ec, work.string());

    const fs::path newTable = work / tableFile.filename();
    CopyFileTo(tableFile, newTable, true, true);
    if (!local.memoFile.empty()) {
        const fs::path memo = ResolveFileName(folder / local.memoFile);
        if (fs::exists(memo, ec)) CopyFileTo(memo, work / memo.filename(), true, true);
    }

    // The index files in the table's spelling of their names.
    std::vector<TTagDescription> tags;
    std::set<std::string> indexNames;
    for (const std::string& text : local.tagDescriptions) {
        TTagDescription tag = ParseTagDescription(text);
        tag.file = ResolveFileName(folder / tag.file).filename().string();
        indexNames.insert(tag.file);
        tags.push_back(tag);
    }
    {
        TDbfDataSet copy;
        copy.SetDatabaseName(work.string());
        copy.SetTableName(tableFile.filename().string());
        copy.SetExclusive(true);
        copy.SetEncryptionKey(table.EncryptionKey());
        copy.SetTranslateASCII(table.TranslateASCII());
        copy.Open();
        copy.PackTable();
        for (const TTagDescription& tag : tags) AddIndexTag(copy, tag);
        copy.FlushTable();
        copy.Close();
    }
    if (!SyncFileToDisk(newTable)) RaiseOSError(EIO, newTable.string());
    for (const std::string& name : indexNames)
        if (!SyncFileToDisk(work / name)) RaiseOSError(EIO, (work / name).string());

    // From here on every state is one the next open takes: the old table with
    // or without its index, or the packed one with or without its new index.
    for (const std::string& name : indexNames) {
        const fs::path index = folder / name;
        if (fs::exists(index, ec)) ForceDeleteFile(index, true);
    }
    Rename(newTable, tableFile);
    for (const std::string& name : indexNames) Rename(work / name, folder / name);
    SyncFileToDisk(folder);
    fs::remove_all(work, ec);
}

}  // namespace

namespace {

// The current record's position in the dataset's order, 1 for the first.
int PositionOf(TDbfDataSet& dataSet) {
    if (!dataSet.Active()) return 1;
    const int row = dataSet.CurrentRow();
    return row < 0 ? 1 : row + 1;
}

}  // namespace

void TDM::PackTables() {
    THourglass hourglass;
    // All positions first: packing ARCHIV_H reopens the master of ARCHIV,
    // which moves ARCHIV to the first line of its header.
    const int clients = PositionOf(hdsClients);
    const int headers = PositionOf(hdsArchivH);
    const int lines = PositionOf(hdsArchiv);
    PackTable(hdsClients, LocalTables::Clients(), clients);
    PackTable(hdsArchivH, LocalTables::ArchivH(), headers);
    PackTable(hdsArchiv, LocalTables::Archiv(), lines);
}

void TDM::PackTable(TDbfDataSet& dataSet, const TLocalTable& local, int position) {
    TControlsDisabled disabled(dataSet);
    const bool wasExclusive = dataSet.Exclusive();
    dataSet.Close();
    dataSet.SetExclusive(true);
    try {
        dataSet.Open();
    } catch (const Exception&) {
        dataSet.Close();
        dataSet.SetExclusive(wasExclusive);
        try {
            dataSet.Open();
        } catch (const Exception&) {
            // Held for itself by the other program: the table stays closed.
        }
        throw Exception("Упаковка и реиндексация должны производиться в монопольном режиме");
    }
    const fs::path work =
        DataFile("tmp") / ("pack-" + local.table.substr(0, local.table.find('.')));
    try {
        PackIntoNewFile(dataSet, local, work);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(work, ec);
        dataSet.Close();
        dataSet.SetExclusive(wasExclusive);
        dataSet.Open();
        throw;
    }
    dataSet.Close();
    dataSet.SetExclusive(wasExclusive);
    dataSet.Open();
    dataSet.MoveBy(position - 1);
}
