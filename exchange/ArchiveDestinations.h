#pragma once
// Where each kind of received archive may write. A price-list or descriptions
// archive brings the supplier's tables into the data folder and nothing else:
// the price tables (named in the client's price lists or by the archive
// itself), FILTERS, TYPES and INFO, each with its index and memo file. Never
// a folder, never the customer's own tables (PARAMS, CLIENTS, ARCHIV_H,
// ARCHIV), orders, notes or certificates. A picture archive writes into the
// images folder only (the unpacking keeps it there). Every name of every
// entry must pass the rule for outside names (common/PlainFileName.h).
// Names are compared ignoring letter case, as the data folder's files are
// found.

#include <optional>
#include <string>
#include <vector>

#include "exchange/TreeMove.h"
#include "exchange/UnpackKinds.h"
#include "store/SupplierFields.h"

// The price tables a price-list archive may bring: the stems of the client's
// price-list file names and of the archive's own name ("price.zip" gives
// "price").
std::vector<std::string> PriceTableStems(const std::vector<std::string>& priceFileNames,
                                         const std::string& archiveName);

// Why the archive's unpacked entries may not go into place, naming the first
// entry refused; nothing when every entry may.
std::optional<std::string> ArchiveDestinationFault(TUnpackKind kind, const std::string& archiveName,
                                                   const std::vector<std::string>& priceStems,
                                                   const std::vector<TTreeItem>& items);

// The fields a table entry of a data-folder archive must hold ("FILTERS.DBF"
// gives FILTERS' fields, a price table the price fields); nullptr for an
// index or memo file. Only for entries ArchiveDestinationFault let through.
const std::vector<TRequiredField>* SupplierTableFields(const std::string& entry,
                                                       const std::vector<std::string>& priceStems);

// True for the supplier's price tables among the stems (not FILTERS, TYPES, INFO).
bool IsPriceTableEntry(const std::string& entry, const std::vector<std::string>& priceStems);
