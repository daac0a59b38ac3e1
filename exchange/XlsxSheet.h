#pragma once
// The cells of the first worksheet of an Excel workbook (".xlsx", Office Open
// XML) as text: enough to read a list of codes and quantities, not a
// spreadsheet engine. The workbook is a ZIP archive read with libarchive; its
// parts (workbook, relationships, shared strings, the sheet) are scanned as
// plain XML. Numbers come as the workbook stores them ("12", "2.5"), shared
// and inline strings as their text, booleans as "0"/"1"; formulas give their
// stored result. Formats, dates and merged cells are not looked at.
//
// Bounded: a part that unpacks to more than kXlsxPartLimit bytes refuses the
// workbook, and more than kXlsxRowLimit rows or kXlsxColumnLimit columns are
// not read.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

inline constexpr size_t kXlsxPartLimit = 256u << 20;
inline constexpr int kXlsxRowLimit = 1048576;
inline constexpr int kXlsxColumnLimit = 16384;

struct TXlsxRow {
    int number = 0;                  // 1-based, as the sheet numbers it
    std::vector<std::string> cells;  // by column, A first; empty when blank
};

// Rows that hold at least one cell, in sheet order. Raises Exception with
// "Файл NAME не является книгой Excel (.xlsx)" when the file is not a ZIP
// archive holding a workbook, and "Книга NAME слишком большая" past the
// limits.
std::vector<TXlsxRow> ReadXlsxFirstSheet(const std::filesystem::path& path);

// The same from the workbook's parts as text: exposed for the tests of
// the XML scan (sheet XML, shared strings XML; either may be empty).
std::vector<TXlsxRow> ScanXlsxSheet(const std::string& sheetXml, const std::string& sharedXml);
