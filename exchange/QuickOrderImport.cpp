// Picking the reader of a quick-order list file by its extension, and
// refusing a file whose bytes say otherwise.
#include "exchange/QuickOrderImport.h"

#include <fstream>
#include <string>
#include <string_view>

#include "engine/base/Exception.h"
#include "engine/text/TextCase.h"
#include "exchange/XlsxSheet.h"
#include "store/QuickOrderFiles.h"

namespace {

std::string Head(const std::filesystem::path& path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

bool ZipBytes(std::string_view head) { return head.starts_with(std::string_view("PK\x03\x04", 4)); }
bool OleBytes(std::string_view head) {
    return head.starts_with(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.filename().string() + "\"";
}

[[noreturn]] void OldWorkbook(const std::filesystem::path& path) {
    throw Exception("Файл " + Quoted(path) +
                    " - книга Excel 97-2003 (.xls); сохраните её как .xlsx или CSV");
}

}  // namespace

std::string XlsxRowsAsListText(const std::vector<TXlsxRow>& rows) {
    std::string text;
    int line = 0;
    for (const TXlsxRow& row : rows) {
        // Blank lines for the rows the sheet skips, so line numbers stay
        // the sheet's (a sheet numbers at most about a million rows).
        while (line + 1 < row.number) {
            text += '\n';
            ++line;
        }
        for (size_t i = 0; i < row.cells.size(); ++i) {
            if (i) text += '\t';
            for (char c : row.cells[i]) text += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
        }
        text += '\n';
        ++line;
    }
    return text;
}

std::vector<TQuickOrderEntry> ReadQuickOrderFile(const std::filesystem::path& path,
                                                 TQuickOrderKey key) {
    const std::string extension = UpperCaseText(path.extension().string());
    const std::string head = Head(path, 8);
    if (extension == ".XLSX" || extension == ".XLSM") {
        if (OleBytes(head)) OldWorkbook(path);
        return ParseQuickOrderText(XlsxRowsAsListText(ReadXlsxFirstSheet(path)));
    }
    if (extension == ".XLS") {
        // A newer workbook under the old extension still reads.
        if (!ZipBytes(head)) OldWorkbook(path);
        return ParseQuickOrderText(XlsxRowsAsListText(ReadXlsxFirstSheet(path)));
    }
    if (extension == ".DBF")
        return ReadQuickOrderDbf(path, key == TQuickOrderKey::Article ? "ARTICLE" : "ID");
    if (ZipBytes(head) || OleBytes(head))
        throw Exception("Файл " + Quoted(path) + " не является текстовым списком");
    return ReadQuickOrderCsv(path);
}
