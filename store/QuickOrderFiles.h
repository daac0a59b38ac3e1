#pragma once
// Quick-order lists read from files the data module can read itself: text
// and CSV files (any of the separators of QuickOrderList.h, in UTF-8,
// UTF-16 with its mark or Windows-1251, found out from the bytes) and DBF
// tables with the goods code and ORDER fields (an order exported by this
// program reads back). Workbooks are read by the exchange layer
// (exchange/QuickOrderImport.h), which also picks the reader by extension.
//
// A file that is not what it claims to be is refused with a message naming
// it; the reading is bounded by kQuickOrderFileLimit.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "store/QuickOrderList.h"

// The largest list file read (bytes).
inline constexpr std::uintmax_t kQuickOrderFileLimit = 64u << 20;

// The file's bytes; raises the system's text when it cannot be read and
// "Файл слишком большой для списка: NAME" above the limit.
std::string ReadListFileBytes(const std::filesystem::path& path);

// A text or CSV list. Raises "Файл NAME не является текстовым списком" for
// bytes that are not text.
std::vector<TQuickOrderEntry> ReadQuickOrderCsv(const std::filesystem::path& path);

// A DBF table: per record the field codeField (ARTICLE or ID; ID when the
// table has no such field) and ORDER; records with ORDER 0 are not part of
// the order and are skipped. The line number is the record number. Raises
// "Файл NAME не является таблицей DBF" when the engine cannot open it and
// "В таблице NAME нет полей ID и ORDER" when the fields are missing.
std::vector<TQuickOrderEntry> ReadQuickOrderDbf(const std::filesystem::path& path,
                                                const std::string& codeField = "ID");
