/*
 * Builds the DBF by copying the source table's file, plus its memo file if there is one, to the
 * target's temporary name. That copy is then opened exclusively, emptied, and filled by appending
 * the source's rows. Because the header is copied byte for byte, the copy keeps the source's field
 * structure. The source's position is restored whether the walk ends or raises, and only then does
 * Commit rename the copy into place.
 */
#include "ui/export/ExportDbf.h"

#include <cmath>

#include "common/DataSetHelpers.h"
#include "common/Exceptions.h"
#include "common/Hourglass.h"
#include "engine/data/DbfDataSet.h"
#include "engine/data/TableHandler.h"
#include "engine/table/DbfHeader.h"
#include "engine/text/FileNameCase.h"
#include "ui/export/ExportProgress.h"
#include "ui/export/TargetFile.h"

namespace fs = std::filesystem;

namespace {

// The source's memo file, when it has one beside it.
fs::path MemoFileOf(const fs::path& table) {
    // ".fpt" is tried before ".dbt"; an empty path means neither exists as a regular file.
    for (const char* extension : {".fpt", ".dbt"}) {
        fs::path memo = table;
        memo.replace_extension(extension);
        memo = ResolveFileName(memo);
        std::error_code ec;
        if (fs::is_regular_file(memo, ec)) return memo;
    }
    return {};
}

}  // namespace

int ExportToDbf(TDbfDataSet& source, const fs::path& file, const std::string& filterField,
                TExportProgress* progress) {
    THourglass hourglass;
    TTargetFile target(file);
    const fs::path sourceFile = source.TableFileName();
    TTargetFile::CopyBytes(sourceFile, target.TempPath());
    if (const fs::path memo = MemoFileOf(sourceFile); !memo.empty()) {
        std::string extension = memo.extension().string();
        // ASCII lower-casing, so ".FPT" is registered and copied as ".fpt", the same name
        // TTargetFile builds for the companion.
        for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        target.AddCompanion(extension);
        fs::path memoCopy = target.TempPath();
        TTargetFile::CopyBytes(memo, memoCopy.replace_extension(extension));
    }

    TDbfDataSet copy;
    copy.SetDatabaseName(target.TempPath().parent_path().string());
    copy.SetTableName(target.TempPath().filename().string());
    copy.SetExclusive(true);
    copy.Open();
    // Removes the copied records but keeps the structure, so only the rows appended below remain.
    copy.ZapTable();
    // The copy comes without the source's index file.
    copy.Handler()->File().SetHeaderFlag(kFlagStructuralIndex, false);

    PostOrCancel(source);
    const TBookmark position = source.GetBookmark();
    TControlsDisabled disabled(source);
    int count = 0;
    try {
        const TField* filter = filterField.empty() ? nullptr : &source.FieldByName(filterField);
        const TField* priceFor = source.FindField("PRICE_FOR");
        TField* price = copy.FindField("PRICE");
        const int total = progress ? source.VisibleRowCount() : 0;
        int done = 0;
        int shown = -1;
        for (source.First(); !source.Eof(); source.Next()) {
            ++done;
            if (progress && total > 0) {
                // Computed in 64 bits so done*100 cannot overflow; row 3 of 7 gives 42. A Cancel
                // raises through Abort, the catch restores the position, and TTargetFile's
                // destructor deletes the temporary files.
                const int percent = static_cast<int>(int64_t{done} * 100 / total);
                if (percent != shown) {
                    progress->SetProgress(shown = percent);
                    if (progress->Cancelled()) Abort();
                }
            }
            // Skipped rows still advance done, which keeps the bar in step with total.
            if (filter && filter->AsFloat() == 0) continue;
            copy.Append();
            CopyFieldValues(source, copy);
            if (priceFor && price)
                price->SetAsCurrency(std::round(priceFor->AsFloat() * 10000) / 10000);
            copy.Post();
            ++count;
        }
        copy.Close();
    } catch (...) {
        source.GotoBookmark(position);
        throw;
    }
    source.GotoBookmark(position);
    target.Commit();
    return count;
}
