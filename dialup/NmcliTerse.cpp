/*
 * Splits nmcli terse output into non-empty lines and each line into unescaped fields. Callers run
 * TerseLines first and then SplitTerseLine on each line.
 */
#include "dialup/NmcliTerse.h"

std::vector<std::string> SplitTerseLine(std::string_view line) {
    // Starts with one field, so an empty line gives one empty field and "a:" gives {"a", ""}.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // A backslash takes the next character literally, e.g. "a\:b:c" gives {"a:b", "c"}; a lone
        // backslash at the end is kept as an ordinary character.
        if (c == '\\' && i + 1 < line.size()) {
            fields.back() += line[++i];
        } else if (c == ':') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<std::string> TerseLines(std::string_view output) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        // The carriage return is dropped so CRLF output splits the same way; lines that are then
        // empty are skipped.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}
