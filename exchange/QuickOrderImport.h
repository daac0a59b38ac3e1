#pragma once
// A quick-order list read from a file the user picked, by its extension:
// ".xlsx" the first sheet of an Excel workbook (XlsxSheet.h), ".dbf" a table
// with the code and ORDER fields, anything else a text or CSV list
// (store/QuickOrderFiles.h). A workbook's rows read like lines of cells
// separated by tabs, so a sheet holds the same lists as pasted text and its
// line numbers are the sheet's row numbers.
//
// A file whose bytes say it is something else than its extension is refused
// with a message naming what it is not ("Файл \"list.xlsx\" не является
// книгой Excel (.xlsx)"); an old binary workbook (".xls") is refused with a
// hint to save it as ".xlsx" or CSV.

#include <filesystem>
#include <string>
#include <vector>

#include "store/QuickOrderList.h"
#include "store/QuickOrderMatch.h"

struct TXlsxRow;

// The entries of the file. key chooses the DBF field read as the code
// (ARTICLE or ID).
std::vector<TQuickOrderEntry> ReadQuickOrderFile(const std::filesystem::path& path,
                                                 TQuickOrderKey key = TQuickOrderKey::Id);

// The lines of a workbook's rows as list text (cells joined by tabs; tabs and
// line breaks inside a cell become blanks; empty rows keep the numbering).
std::string XlsxRowsAsListText(const std::vector<TXlsxRow>& rows);
