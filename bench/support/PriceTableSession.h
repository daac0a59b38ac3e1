#pragma once
// A price table opened the way the workloads use it: the record file
// (exclusive, read-write), its expression link (code page 866 text, so
// TranslateASCII is on), the index layer's glue, and the compound index file
// beside it with the tags kept in step by record writes.

#include <filesystem>
#include <string>

#include "engine/index/CdxIndexList.h"
#include "engine/index/DbfIndexSource.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/expr/ExpUserLink.h"

class TCdxTag;

struct TTagDefinition {
    const char* name;
    const char* key;
    const char* forExpression;
};

// The three tags of the interactive price grid.
extern const TTagDefinition kNameTag;
extern const TTagDefinition kOrderTag;
extern const TTagDefinition kCountryTag;

// A fresh copy of the price table of that many rows under kWorkloadTableName,
// without an index file, written to the disk (as a table in use long since
// would be: the timed sections do not pay for writing back the copy).
std::filesystem::path FreshWorkloadTable(int rows);

// Writes the file's pages to the disk, so that a later flush in a timed
// section only has the section's own writes to wait for.
void SyncToDisk(const std::filesystem::path& file);

class TPriceTableSession {
public:
    explicit TPriceTableSession(const std::filesystem::path& table);
    ~TPriceTableSession();

    TDbfRecordFile& Table() { return table_; }
    const TExpUserLink& Link() const { return link_; }
    TDbfIndexRecordSource& Source() { return source_; }
    std::string IndexFileName() const { return indexFile_; }

    // Builds a tag in the index file (created when missing).
    void BuildTag(const TTagDefinition& tag);
    // Opens the index file and keeps its tags in step with record writes.
    void OpenIndexes();
    TCdxIndexList& Indexes() { return indexes_; }
    TCdxTag& Tag(const char* name) { return indexes_.FindTag(name); }

private:
    TDbfRecordFile table_;
    TExpUserLink link_;
    TDbfIndexRecordSource source_;
    TDbfIndexKeyCompiler compiler_;
    TCdxIndexList indexes_;
    std::string indexFile_;
};
