/*
 * Reads what a typical day leaves on disk for its checks. PackageLines opens an order package as a
 * read-only DBF table and maps each trimmed code to its ORDER quantity. Text flattens such a map
 * for failure messages. ExistsAnyCase matches a file name in its folder regardless of letter case,
 * and FileHead returns a file's first bytes.
 */
#include "tests/typicalday/DayFiles.h"

#include <cctype>
#include <fstream>

#include "engine/data/DbfDataSet.h"

namespace fs = std::filesystem;

namespace typical_day {

namespace {

// Only trailing spaces are cut, because DBF character fields are padded on the right; leading
// spaces stay.
std::string Trim(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string Upper(std::string text) {
    // The cast through unsigned char keeps bytes above 127 from reaching toupper as negative
    // values.
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

}  // namespace

std::map<std::string, int> PackageLines(const fs::path& table) {
    TDbfDataSet t;
    t.SetDatabaseName(table.parent_path().string());
    t.SetTableName(table.filename().string());
    t.SetReadOnly(true);
    t.Open();
    std::map<std::string, int> lines;
    for (t.First(); !t.Eof(); t.Next())
        lines[Trim(t.FieldByName("ID").AsString())] = t.FieldByName("ORDER").AsInteger();
    t.Close();
    return lines;
}

std::string Text(const std::map<std::string, int>& lines) {
    std::string text;
    // Map order sorts the codes, so the text is stable. For example, {"A":2,"B":5} gives "A=2 B=5
    // " with a trailing space.
    for (const auto& [id, quantity] : lines) text += id + "=" + std::to_string(quantity) + " ";
    return text;
}

bool ExistsAnyCase(const fs::path& file) {
    std::error_code ec;
    const std::string wanted = Upper(file.filename().string());
    // The error-code overload turns a missing or unreadable folder into no entries, so the answer
    // is false instead of an exception.
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec))
        if (Upper(entry.path().filename().string()) == wanted) return true;
    return false;
}

std::string FileHead(const fs::path& file, int bytes) {
    std::ifstream in(file, std::ios::binary);
    std::string head(static_cast<size_t>(bytes), '\0');
    // A file shorter than the requested number of bytes also fails the read, so it yields an empty
    // string just like an unreadable one.
    if (!in.read(head.data(), bytes)) return {};
    return head;
}

}  // namespace typical_day
