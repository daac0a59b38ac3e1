/*
 * Reads a control file whole as bytes, splits it into UTF-8 lines, and looks up a key's value
 * among those lines.
 */
#include "store/ControlLines.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "common/Exceptions.h"
#include "engine/text/AnsiText.h"
#include "engine/text/CodePages.h"

std::vector<std::string> ControlLinesFromBytes(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        lines.push_back(Cp1251ToUtf8(bytes.substr(start, end - start)));
        // A CR directly followed by LF counts as one line end, so "a\r\nb\n" gives "a" and "b";
        // "\n\n" gives two empty lines, and empty input gives none.
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
            bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ReadControlFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // When the failed open sets no errno, ENOENT is reported.
    if (!in) RaiseOSError(errno ? errno : ENOENT, path.string());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) RaiseOSError(EIO, path.string());
    return ControlLinesFromBytes(bytes);
}

std::optional<std::string> ControlValue(const std::vector<std::string>& lines,
                                        std::string_view key) {
    for (const std::string& line : lines) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string_view name = std::string_view(line).substr(0, equals);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        // The sizes are compared first; the value is everything after the first "=", untrimmed, so
        // " Id =5" read with key "ID" gives "5".
        if (name.size() == key.size() && AnsiCompareText(name, key) == 0)
            return line.substr(equals + 1);
    }
    return std::nullopt;
}
