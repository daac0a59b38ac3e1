#include "store/IndexSpec.h"

#include <vector>

#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"

namespace {

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool StartsWithLetter(const std::string& field, char upper) {
    return !field.empty() && (field[0] == upper || field[0] == upper - 'A' + 'a');
}

}  // namespace

TIndexSpec ParseIndexSpec(std::string_view text) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t semicolon = text.find(';', start);
        fields.push_back(Trimmed(text.substr(start, semicolon - start)));
        if (semicolon == std::string_view::npos) break;
        start = semicolon + 1;
    }
    if (fields.size() < 3 || fields.size() > 6 || fields[0].empty() || fields[1].empty() || fields[2].empty())
        throw Exception("Неверное описание индекса: " + std::string(text));
    fields.resize(6);
    TIndexSpec spec;
    spec.file = fields[0];
    spec.tag = fields[1];
    spec.key = fields[2];
    spec.forExpression = fields[3];
    spec.unique = StartsWithLetter(fields[4], 'U');
    spec.descending = StartsWithLetter(fields[5], 'D');
    return spec;
}

void AddIndexTag(TDbfDataSet& dataSet, const TIndexSpec& spec) {
    dataSet.AddIndexTag(spec.file, spec.tag, spec.descending, !spec.unique, spec.forExpression,
                        spec.key);
}
