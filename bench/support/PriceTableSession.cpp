/*
 * Makes fresh on-disk copies of the workload table and wires a TPriceTableSession: the record file
 * opens first, then the expression link, record source, key compiler and index list are built on
 * it, and the index list follows record writes once OpenIndexes runs.
 */
#include "bench/support/PriceTableSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "bench/support/BenchTables.h"
#include "bench/support/EngineWorkloads.h"
#include "engine/index/CdxAddIndexTag.h"
#include "store/UDFRound.h"

const TTagDefinition kNameTag{"NAME", "UPPER(NAME)", ""};
// The ORDER tag holds only records whose ORDER is above 0.
const TTagDefinition kOrderTag{"ORDER", "ORDER", "ORDER>0"};
const TTagDefinition kCountryTag{"COUNTRY", "UPPER(COUNTRY)", ""};

std::filesystem::path FreshWorkloadTable(int rows) {
    std::filesystem::path table = FreshCopyOfPriceTable(rows, kWorkloadTableName);
    std::filesystem::path cdx = table;
    // A leftover index file from an earlier repetition is removed so the tags start fresh.
    std::filesystem::remove(cdx.replace_extension(".cdx"));
    SyncToDisk(table);
    return table;
}

void SyncToDisk(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + file.string());
    ::fsync(fd);
    ::close(fd);
}

namespace {

// The link sees the fields the table has when it is made: open first.
TDbfRecordFile& Opened(TDbfRecordFile& table, const std::filesystem::path& path) {
    RegisterUDFRound();
    table.Open(path.string(), false, true);
    return table;
}

}  // namespace

// Members are built in declaration order, so table_ is open before link_ takes its current record.
TPriceTableSession::TPriceTableSession(const std::filesystem::path& table)
    : link_(&Opened(table_, table).Current()),
      source_(table_),
      compiler_(table_, link_),
      indexes_(source_, compiler_) {
    link_.SetTranslateASCII(true);
    std::filesystem::path cdx = table;
    cdx.replace_extension(".cdx");
    indexFile_ = cdx.string();
}

TPriceTableSession::~TPriceTableSession() {
    // indexes_ is destroyed before table_, so it is unregistered here while the table still holds
    // it.
    table_.RemoveObserver(&indexes_);
}

void TPriceTableSession::BuildTag(const TTagDefinition& tag) {
    AddIndexTag(indexFile_, tag.name, tag.key, tag.forExpression, true, false, false, compiler_,
                source_);
}

void TPriceTableSession::OpenIndexes() {
    indexes_.Open(indexFile_, false, true);
    table_.AddObserver(&indexes_);
}
