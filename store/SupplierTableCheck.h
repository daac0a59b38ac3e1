#pragma once
// The check a table from the supplier passes before it replaces the one in
// use, and before the program relies on it at start: it opens with its key
// (header and field descriptors sound, the key right), its first and last
// records can be read, and it holds every field the program reads, each of a
// kind the program can read it as (SupplierFields.h).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/SupplierFields.h"

// Why the table cannot serve, as a sentence naming the table and, when that
// is the cause, the field; nothing when it can. `key` is the table's
// protection key ("" for a plain table).
std::optional<std::string> SupplierTableFault(const std::filesystem::path& table,
                                              const std::vector<TRequiredField>& fields,
                                              const std::string& key);
