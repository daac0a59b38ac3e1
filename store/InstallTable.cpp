/*
 * CreateInstallTable removes old memo and index siblings and builds an empty FoxPro 2 table,
 * enciphering it through a record file when a key is given. TInstallTable then opens that table
 * exclusively through its own dataset with the same key. The caller fills DataSet() between
 * construction and Finish, which adds the TLocalTable's tag descriptions and closes the table.
 */
#include "store/InstallTable.h"

#include "common/FileHelpers.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/TextCase.h"
#include "store/LocalTables.h"
#include "store/TagDescription.h"

namespace fs = std::filesystem;

void CreateInstallTable(const fs::path& file, const std::vector<std::string>& fields,
                        const std::string& key) {
    const std::string path = ResolveFileName(file).string();
    // Each sibling is looked up in the spelling it has on disk and deleted, so the new table does
    // not open with an old memo or index file of the same name.
    for (const char* extension : {".CDX", ".FPT", ".DBT"}) {
        const fs::path sibling = ResolveFileName(ReplaceExtension(path, extension));
        if (fs::exists(sibling)) ForceDeleteFile(sibling, true);
    }
    TCreateDbfDataSet create;
    create.CreateFields = fields;
    create.DBFType = TDbfTypes::FoxPro2;
    create.AutoOverwrite = true;
    create.BuildTableFile(path);
    if (!key.empty()) {
        TDbfRecordFile table;
        table.Open(path, false, true);
        table.SetPassword(key);
        table.Close();
    }
}

// local_ is kept by reference: the TLocalTable must outlive this object at least until Finish.
TInstallTable::TInstallTable(const fs::path& dir, const TLocalTable& local,
                             const std::vector<std::string>& fields, const std::string& key)
    : local_(local) {
    CreateInstallTable(dir / local.table, fields, key);
    dataSet_.SetDatabaseName(dir.string());
    dataSet_.SetTableName(local.table);
    dataSet_.SetExclusive(true);
    dataSet_.SetEncryptionKey(key);
    dataSet_.SetTranslateASCII(true);
    dataSet_.Open();
}

void TInstallTable::Finish() {
    for (const std::string& text : local_.tagDescriptions) {
        TTagDescription description = ParseTagDescription(text);
        // The index file takes the table's spelling ("CLIENTS.CDX").
        if (SameText(description.file, local_.indexFile)) description.file = local_.indexFile;
        AddIndexTag(dataSet_, description);
    }
    dataSet_.FlushTable();
    dataSet_.Close();
}
