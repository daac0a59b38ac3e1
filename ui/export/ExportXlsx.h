#pragma once
// Export of a grid's rows into an Excel workbook (".xlsx"): its one sheet
// ("Заказ" with a filter field, else "Прайс-лист") holds the
// columns' titles in a frozen first row and the rows the dataset shows (its
// order and filter; without the rows whose filter field is 0 when one is
// named). Money and floating-point values are numbers with two decimals (a
// zero leaves the cell empty), integers numbers, dates dates, logical values
// TRUE/FALSE, text text. Column widths follow the grid.
//
// The workbook is written under a temporary name beside file and renamed at
// the end: a failure or a Cancel (EAbort) leaves nothing under file.

#include <filesystem>
#include <string>
#include <vector>

#include "ui/export/ExportColumn.h"

class TDataSet;
class TExportProgress;

// Returns the number of rows written (the title row not counted). Raises the
// system's error text when the workbook cannot be written, Exception for a
// column naming no field of the dataset.
int ExportToExcel(TDataSet& source, const std::vector<TExportColumn>& columns,
                  const std::filesystem::path& file, const std::string& filterField,
                  TExportProgress* progress = nullptr);
