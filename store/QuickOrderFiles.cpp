// Reading quick-order lists from text, CSV and DBF files.
#include "store/QuickOrderFiles.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "common/Exceptions.h"
#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"
#include "engine/data/Field.h"

namespace {

// Only the last path component goes into messages, in double quotes.
std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.filename().string() + "\"";
}

// Code page 866 by the table's language byte; Windows-1251 otherwise.
bool OemTable(const std::string& header) {
    // A header shorter than a full DBF header, as from a truncated file, reads as Windows-1251;
    // opening the table then decides whether it is a DBF at all.
    if (header.size() < 32) return false;
    const unsigned char language = static_cast<unsigned char>(header[29]);
    return language == 0x01 || language == 0x26 || language == 0x65;
}

// std::to_chars without a format gives the shortest text that reads back to the same double,
// independent of the locale: 5 becomes "5" and 2.5 becomes "2.5".
std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string ReadListFileBytes(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) RaiseOSError(ec, path.string());
    if (size > kQuickOrderFileLimit)
        throw Exception("Файл слишком большой для списка: " + path.filename().string());
    std::ifstream in(path, std::ios::binary);
    // The stream can fail without setting errno, so EIO is raised then.
    if (!in) RaiseOSError(errno ? errno : EIO, path.string());
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // If the file shrank after its size was taken, the string keeps only the bytes actually read.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::vector<TQuickOrderEntry> ReadQuickOrderCsv(const std::filesystem::path& path) {
    const std::string bytes = ReadListFileBytes(path);
    if (!LooksLikeText(bytes))
        throw Exception("Файл " + Quoted(path) + " не является текстовым списком");
    return ParseQuickOrderText(DecodeListText(bytes));
}

std::vector<TQuickOrderEntry> ReadQuickOrderDbf(const std::filesystem::path& path,
                                                const std::string& codeField) {
    // The first 32 bytes are read apart from the engine so that the character translation is set
    // before Open; a shorter file leaves a shorter header.
    std::string header(32, '\0');
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) RaiseOSError(errno ? errno : ENOENT, path.string());
        in.read(header.data(), static_cast<std::streamsize>(header.size()));
        header.resize(static_cast<size_t>(in.gcount()));
    }
    TDbfDataSet table;
    table.SetDatabaseName(path.parent_path().string());
    table.SetTableName(path.filename().string());
    table.SetReadOnly(true);
    table.SetTranslateASCII(OemTable(header));
    try {
        table.Open();
    } catch (const Exception& e) {
        throw Exception("Файл " + Quoted(path) + " не является таблицей DBF (" + e.Message() + ")");
    }
    TField* code = table.FindField(codeField);
    // A table without the requested code field falls back to ID; ORDER has no fallback.
    if (!code) code = table.FindField("ID");
    TField* quantity = table.FindField("ORDER");
    if (!code || !quantity) throw Exception("В таблице " + Quoted(path) + " нет полей ID и ORDER");
    std::vector<TQuickOrderEntry> entries;
    for (table.First(); !table.Eof(); table.Next()) {
        const double value = quantity->AsFloat();
        // Zero, NaN and infinite quantities are skipped; negative ones pass on as text, for
        // example "-3".
        if (value == 0 || !std::isfinite(value)) continue;
        TQuickOrderEntry entry;
        entry.line = table.RecNo();
        entry.code = code->AsString();
        entry.quantity = NumberText(value);
        entries.push_back(std::move(entry));
    }
    return entries;
}
