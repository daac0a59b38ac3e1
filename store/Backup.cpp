// The copy of the local tables taken into "old" before every exchange
// session; a repair and the upgrade read from it.
//
// Each file is first copied under a temporary name in "old" and written to
// the disk; only when every copy is done do the copies take their names. A
// backup cut short therefore leaves the previous backup whole (with some
// temporary files beside it) instead of a mixture of missing, half-written and
// new files. A file that cannot be copied leaves no older copy of itself
// behind, so the tables in "old" always belong to one moment.

#include "common/FileHelpers.h"
#include "engine/data/DbfDataSet.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/TextCase.h"
#include "store/DModule.h"
#include "store/LocalTables.h"

namespace fs = std::filesystem;

void TDM::BackupTables() {
    const fs::path old = DataFile("old");
    std::error_code ec;
    fs::create_directories(old, ec);
    const std::vector<std::string>& names = LocalTables::BackupFiles();

    // Every other file of "old" goes (files that cannot be deleted stay).
    for (const auto& entry : fs::directory_iterator(old, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        bool kept = false;
        for (const std::string& wanted : names) kept = kept || SameText(name, wanted);
        if (!kept) ForceDeleteFile(entry.path(), false);
    }

    if (hdsArchiv.Active()) hdsArchiv.FlushTable();

    std::vector<std::pair<fs::path, fs::path>> copies;  // temporary, final
    for (const std::string& name : names) {
        const fs::path source = DataFile(name);
        const fs::path target = DataFile("old", name);
        fs::path temporary = target;
        temporary += ".$$$";
        temporary = ResolveFileName(temporary);
        if (CopyFileTo(source, temporary, true, false) && SyncFileToDisk(temporary)) {
            copies.emplace_back(temporary, target);
        } else {
            fs::remove(temporary, ec);
            if (fs::exists(target, ec)) ForceDeleteFile(target, false);
        }
    }
    for (const auto& [temporary, target] : copies) {
        fs::rename(temporary, target, ec);
        if (ec) fs::remove(temporary, ec);
    }
    SyncFileToDisk(old);
}
