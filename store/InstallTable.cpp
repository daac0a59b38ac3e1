#include "store/InstallTable.h"

#include "common/FileHelpers.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/TextCase.h"
#include "store/IndexSpec.h"
#include "store/LocalTables.h"

namespace fs = std::filesystem;

void CreateInstallTable(const fs::path& file, const std::vector<std::string>& fields,
                        const std::string& key) {
    const std::string path = ResolveFileName(file).string();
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

TInstallTable::TInstallTable(const fs::path& dir, const TTableSpec& spec,
                             const std::vector<std::string>& fields, const std::string& key)
    : spec_(spec) {
    CreateInstallTable(dir / spec.table, fields, key);
    dataSet_.SetDatabaseName(dir.string());
    dataSet_.SetTableName(spec.table);
    dataSet_.SetExclusive(true);
    dataSet_.SetEncryptionKey(key);
    dataSet_.SetTranslateASCII(true);
    dataSet_.Open();
}

void TInstallTable::Finish() {
    for (const std::string& text : spec_.indexSpecs) {
        TIndexSpec spec = ParseIndexSpec(text);
        // The index file takes the table's spelling ("CLIENTS.CDX").
        if (SameText(spec.file, spec_.indexFile)) spec.file = spec_.indexFile;
        AddIndexTag(dataSet_, spec);
    }
    dataSet_.FlushTable();
    dataSet_.Close();
}
