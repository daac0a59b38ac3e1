#pragma once
// Export of a table's rows into a DBF table of the same structure. The rows
// are those the dataset shows (its order, filter and range), without the
// rows whose filter field is 0 when one is named; text is stored in code
// page 866; a PRICE_FOR of the source (the client's price) goes into PRICE
// with four decimals rounded to the field's own. The copy has no index.
//
// The table is written under a temporary name beside file and renamed at
// the end: a failure or a Cancel (EAbort) leaves nothing under file.

#include <filesystem>
#include <string>

class TDbfDataSet;
class TExportProgress;

// Returns the number of records written. Raises the system's error text for
// a folder that cannot be written and the engine's errors on the way.
int ExportToDbf(TDbfDataSet& source, const std::filesystem::path& file,
                const std::string& filterField, TExportProgress* progress = nullptr);
