#pragma once
// The local tables of the data folder: their file names, the index tags the
// program (re)makes for them, the files a repair may copy back from "old",
// and the fixed protection key of PARAMS and CLIENTS.

#include <string>
#include <string_view>
#include <vector>

// The key PARAMS and CLIENTS are enciphered with.
inline constexpr std::string_view kFixedTableKey = "pXrqbnwvsMZYQCRQ&!@#&WKJEHTXRE.,mnbvcxz@!38215";

struct TLocalTable {
    // Table file in the data folder ("CLIENTS.DBF").
    std::string table;
    // Compound index file ("CLIENTS.CDX"); empty for a table without one.
    std::string indexFile;
    // Memo file that travels with the table ("ARCHIV_H.FPT"); may be empty.
    std::string memoFile;
    // The tags, "file;tag;key;for;duplicates;order" (TagDescription.h).
    std::vector<std::string> tagDescriptions;
    // Files a repair copies back from "old".
    std::vector<std::string> restoreFiles;
    // The active tag of the data module's dataset (empty: natural order).
    std::string activeTag;
};

namespace LocalTables {

const TLocalTable& Params();
const TLocalTable& Clients();
const TLocalTable& ArchivH();
const TLocalTable& Archiv();
const TLocalTable& Filters();
const TLocalTable& Types();
const TLocalTable& Info();

// The files BackupTables copies into "old", in its order.
const std::vector<std::string>& BackupFiles();

}  // namespace LocalTables
