#pragma once
// The table the crash, sharing and damage tests work on: ORDERS.DBF with a
// memo field (ORDERS.fpt) and a compound index ORDERS.CDX of three tags, one
// of them with a FOR expression, opened as the program's dataset opens a
// table: record file, expression link, index list kept in step as observer.

#include <memory>
#include <string>
#include <vector>

#include "engine/index/CdxIndexList.h"
#include "engine/index/DbfIndexSource.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/expr/ExpUserLink.h"

struct TReliabilityTag {
    const char* name;
    const char* key;
    const char* forExpression;
};

// ID C(8), NAME C(20), QTY N(6,0), NOTE M.
inline constexpr TReliabilityTag kReliabilityTags[] = {
    {"ID", "ID", ""},
    {"NAME", "UPPER(NAME)", ""},
    {"QTY", "QTY", "QTY>0"},
};

class TReliabilityTable {
public:
    // Creates ORDERS.DBF, its memo and index files in folder with `rows`
    // records (every third with a memo); returns the table's path.
    static std::string Create(const std::string& folder, int rows);
    static std::string IndexFile(const std::string& tablePath);

    // Opens table and index; the index list's check after a crash as asked.
    TReliabilityTable(const std::string& tablePath, bool shared, bool checkAfterCrash = true);
    ~TReliabilityTable();

    TDbfRecordFile& File() { return file_; }
    TCdxIndexList& Indexes() { return *indexes_; }
    TDbfIndexRecordSource& Source() { return *source_; }
    TDbfIndexKeyCompiler& Compiler() { return *compiler_; }
    TCdxFile& Cdx() { return Indexes().File(0); }

    // Closes the index file, rebuilds tag `name` with its definition and
    // opens the index file again.
    void RebuildTag(const char* name);
    // The checker's findings over every tag, "TAG: problem".
    std::vector<std::string> Check();

    int Field(const char* name) const { return file_.FindField(name); }

private:
    std::string tablePath_;
    bool shared_;
    TDbfRecordFile file_;
    std::unique_ptr<TExpUserLink> link_;
    std::unique_ptr<TDbfIndexRecordSource> source_;
    std::unique_ptr<TDbfIndexKeyCompiler> compiler_;
    std::unique_ptr<TCdxIndexList> indexes_;
};

// What the next start finds after a crash, and what its repair did.
struct TRecoveryOutcome {
    bool detected = false;                // the open said "Index file %s is corrupted"
    bool tagsLost = false;                // a rebuild cut short left tags out of the file
    std::vector<std::string> undetected;  // checker findings the open let through
};

// Opens the table after a crash as the program's next start does (with the
// index check after a crash) and repairs what it finds: the tags made again
// from their definitions when a rebuild cut short left some out, a reindex
// when the open raised or the checker found damage. Adds a test failure when
// the open raises anything else, the repair fails or leaves damage, or the
// next open is not clean. `context` goes into every failure.
TRecoveryOutcome RecoverAfterCrash(const std::string& tablePath, const std::string& context);
