// The datasets' settings and opening a table with repair.
#include <cerrno>
#include <optional>
#include <tuple>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/MessageBox.h"
#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"
#include "engine/data/TableHandler.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/TextCase.h"
#include "store/DModule.h"
#include "store/LocalTables.h"
#include "store/SupplierTableCheck.h"
#include "store/TagDescription.h"

namespace fs = std::filesystem;

namespace {

void PointAt(TDbfDataSet& dataSet, const fs::path& folder, const TLocalTable& local) {
    dataSet.SetDatabaseName(folder.string());
    dataSet.SetTableName(local.table);
    if (!local.indexFile.empty()) dataSet.SetIndexFiles({local.indexFile});
    dataSet.SetIndexName(local.activeTag);
    dataSet.SetTranslateASCII(true);
}

// Opens the dataset and reads it through its active tag from end to start.
void OpenAndWalk(TDbfDataSet& dataSet) {
    dataSet.Open();
    dataSet.Last();
    dataSet.First();
}

}  // namespace

void TDM::SetupDataSets() {
    const std::string key(kFixedTableKey);

    PointAt(hdsParams, dataFolder_, LocalTables::Params());
    hdsParams.SetEncryptionKey(key);
    hdsParams.SetAutoFlush(true);

    PointAt(hdsClients, dataFolder_, LocalTables::Clients());
    hdsClients.SetEncryptionKey(key);
    hdsClients.SetAutoFlush(true);
    hdsClients.SetExactCount(true);

    PointAt(hdsArchivH, dataFolder_, LocalTables::ArchivH());
    hdsArchivH.SetAutoFlush(true);
    hdsArchivH.SetExactCount(true);

    // ARCHIV is flushed explicitly after batches of lines.
    PointAt(hdsArchiv, dataFolder_, LocalTables::Archiv());
    hdsArchiv.SetAutoFlush(false);
    hdsArchiv.SetExactCount(true);
    hdsArchiv.SetMasterSource(&dsArchivH);
    hdsArchiv.SetMasterFields("ARCHIV_ID");

    PointAt(hdsFilters, dataFolder_, LocalTables::Filters());
    hdsFilters.SetAutoFlush(true);
    hdsFilters.SetExactCount(true);

    PointAt(hdsTypes, dataFolder_, LocalTables::Types());
    hdsTypes.SetAutoFlush(false);

    PointAt(hdsInfo, dataFolder_, LocalTables::Info());
    hdsInfo.SetReadOnly(true);
    hdsInfo.SetAutoFlush(false);
    hdsInfo.SetMasterSource(&dsOrder);
    hdsInfo.SetMasterFields("ID");

    // The order table's file, index files, key and code page are set when an
    // order opens; it shows the goods in name order.
    hdsOrder.SetDatabaseName((dataFolder_ / "orders").string());
    hdsOrder.SetIndexName("NAME");
    hdsOrder.SetAutoFlush(true);
    hdsOrder.SetExactCount(true);

    hdsTable.SetAutoFlush(true);
    hdsTable.SetExactCount(true);
    hdsTable.SetTranslateASCII(true);
}

void TDM::OpenTables() {
    const std::pair<TDbfDataSet*, const TLocalTable*> own[] = {
        {&hdsParams, &LocalTables::Params()},
        {&hdsClients, &LocalTables::Clients()},
        {&hdsArchivH, &LocalTables::ArchivH()},
        {&hdsArchiv, &LocalTables::Archiv()},
    };
    // The customer's own tables: without them there is nothing to work with.
    for (const auto& [dataSet, local] : own)
        OpenTableChecked(*dataSet, local->tagDescriptions, local->restoreFiles);

    // The supplier's: a damaged one never stops the start, so that the next
    // exchange can bring a sound copy. The program works without it meanwhile.
    const std::tuple<TDbfDataSet*, const TLocalTable*, const std::vector<TRequiredField>*>
        supplier[] = {
            {&hdsFilters, &LocalTables::Filters(), &SupplierFields::Filters()},
            {&hdsTypes, &LocalTables::Types(), &SupplierFields::Types()},
        };
    std::string missing;
    for (const auto& [dataSet, local, fields] : supplier) {
        // TYPES is optional: the supplier need not send it.
        if (dataSet == &hdsTypes && !fs::exists(DataFile(local->table))) continue;
        std::optional<std::string> fault;
        try {
            OpenTableChecked(*dataSet, local->tagDescriptions, local->restoreFiles);
            fault = SupplierTableFault(DataFile(local->table), *fields, dataSet->EncryptionKey());
        } catch (const std::exception& e) {
            fault = "Таблица " + local->table + " не открывается: " + e.what();
        }
        if (!fault) continue;
        dataSet->Close();
        missing += *fault + "\n";
    }
    if (!missing.empty())
        ShowMessageBox(missing + "Программа работает без этих данных поставщика; "
                                 "они будут получены при следующем сеансе связи",
                       MsgBox::IconWarning | MsgBox::Ok);
}

void TDM::OpenTableChecked(TDbfDataSet& dataSet, const std::vector<std::string>& tagDescriptions,
                           const std::vector<std::string>& restoreFiles) {
    std::string error;
    try {
        OpenAndWalk(dataSet);
        return;
    } catch (const Exception& e) {
        error = e.Message();
    }

    RebuildTags(dataSet, tagDescriptions);
    try {
        OpenAndWalk(dataSet);
        return;
    } catch (const Exception&) {
        dataSet.Close();
    }

    if (restoreFiles.empty()) {
        OpenAndWalk(dataSet);  // the open error reaches the caller
        return;
    }
    ShowMessageBox("Ошибка при открытии " + dataSet.TableName() + "\n" + error + "\n" +
                       "Будут восстановлены старые данные (перед последним сеансом связи)\n" +
                       "Пожалуйста, сообщите поставщику",
                   MsgBox::IconError | MsgBox::Ok);
    const bool restored = RestoreFromOld(restoreFiles);
    try {
        OpenAndWalk(dataSet);
        return;
    } catch (const Exception&) {
        dataSet.Close();
        if (!restored || tagDescriptions.empty()) throw;
    }
    // A table restored without its index in "old" gets its tags made anew.
    RebuildTags(dataSet, tagDescriptions);
    OpenAndWalk(dataSet);
}

void TDM::RebuildTags(TDbfDataSet& dataSet, const std::vector<std::string>& tagDescriptions) {
    // With the table for ourselves, without the tag and the master link that
    // might need the index; any error here only shows in the next open.
    dataSet.Close();
    const bool wasExclusive = dataSet.Exclusive();
    dataSet.SetExclusive(true);
    const std::string tag = dataSet.IndexName();
    TDataSource* master = dataSet.MasterSource();
    const std::string masterFields = dataSet.MasterFields();
    const std::vector<std::string> indexFiles = dataSet.IndexFiles();
    dataSet.SetIndexName("");
    dataSet.SetMasterSource(nullptr);
    dataSet.SetMasterFields("");
    try {
        if (tagDescriptions.empty()) {
            dataSet.Open();
            dataSet.Handler()->Indexes().Reindex();
        } else {
            const std::vector<TTagDescription> descriptions = ParseTagDescriptions(tagDescriptions);
            dataSet.SetIndexFiles({});
            dataSet.Open();
            RebuildIndexFiles(dataSet, descriptions);
        }
    } catch (const Exception&) {
    }
    dataSet.Close();
    dataSet.SetIndexFiles(indexFiles);
    dataSet.SetExclusive(wasExclusive);
    dataSet.SetIndexName(tag);
    dataSet.SetMasterSource(master);
    dataSet.SetMasterFields(masterFields);
}

bool TDM::RestoreFromOld(const std::vector<std::string>& files) {
    auto isIndex = [](const std::string& name) {
        return SameText(fs::path(name).extension().string(), ".cdx");
    };
    auto isTable = [](const std::string& name) {
        return SameText(fs::path(name).extension().string(), ".dbf");
    };
    bool tableInOld = false;
    for (const std::string& name : files)
        if (isTable(name) && fs::exists(DataFile("old", name))) tableInOld = true;

    // Every copy is made whole under a temporary name first.
    struct TStaged {
        fs::path temporary, target;
        bool index;
    };
    std::vector<TStaged> staged;
    auto dropStaged = [&] {
        std::error_code ec;
        for (const TStaged& s : staged) fs::remove(s.temporary, ec);
    };
    try {
        for (const std::string& name : files) {
            const fs::path source = DataFile("old", name);
            if (!fs::exists(source)) continue;
            // An index only comes back with its table: an old index must not
            // meet a table it was not made for.
            if (isIndex(name) && !tableInOld) continue;
            TStaged s{DataFile(name), DataFile(name), isIndex(name)};
            s.temporary += ".$$$";
            s.temporary = ResolveFileName(s.temporary);
            staged.push_back(s);
            CopyFileTo(source, s.temporary, true, true);
            if (!SyncFileToDisk(s.temporary)) RaiseOSError(EIO, s.temporary.string());
        }
        if (staged.empty()) return false;
        // The index files go first, so that a restored table never meets the
        // index of the table it replaces; a missing index is made anew.
        for (const std::string& name : files) {
            const fs::path index = DataFile(name);
            if (isIndex(name) && fs::exists(index)) ForceDeleteFile(index, true);
        }
        for (bool indexes : {false, true}) {
            for (const TStaged& s : staged) {
                if (s.index != indexes) continue;
                std::error_code ec;
                fs::rename(s.temporary, s.target, ec);
                if (ec) RaiseOSError(ec, s.target.string());
            }
        }
    } catch (...) {
        dropStaged();
        throw;
    }
    SyncFileToDisk(dataFolder_);
    return true;
}
