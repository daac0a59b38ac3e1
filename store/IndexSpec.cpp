/*
 * Index descriptions are text lines of three to six semicolon-separated fields: file, tag, key,
 * for-expression, unique flag and descending flag. ParseIndexSpec turns one line into a
 * TIndexSpec, and ParseIndexSpecs turns a list of them. RebuildIndexFiles first deletes each named
 * index file that exists, then adds every tag, so the tags are built from scratch.
 */
#include "store/IndexSpec.h"

#include <filesystem>
#include <set>
#include <vector>

#include "common/FileHelpers.h"
#include "engine/text/FileNameCase.h"

#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"

namespace fs = std::filesystem;

namespace {

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool StartsWithLetter(const std::string& field, char upper) {
    // Only the first letter counts, in either case: "Unique" and "u" both set the flag, while an
    // empty field sets nothing.
    return !field.empty() && (field[0] == upper || field[0] == upper - 'A' + 'a');
}

}  // namespace

TIndexSpec ParseIndexSpec(std::string_view text) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        // With no further ';', semicolon is npos and substr takes the rest, so the last field is
        // pushed before the loop stops. An empty text gives one empty field.
        const size_t semicolon = text.find(';', start);
        fields.push_back(Trimmed(text.substr(start, semicolon - start)));
        if (semicolon == std::string_view::npos) break;
        start = semicolon + 1;
    }
    // "ORDERS.CDX;ID;ID" gives three fields and passes. Fewer than three fields, more than six, or
    // an empty file, tag or key raises Exception.
    if (fields.size() < 3 || fields.size() > 6 || fields[0].empty() || fields[1].empty() || fields[2].empty())
        throw Exception("Неверное описание индекса: " + std::string(text));
    // Missing optional fields become empty strings: no for-expression, not unique and ascending.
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

std::vector<TIndexSpec> ParseIndexSpecs(const std::vector<std::string>& texts) {
    std::vector<TIndexSpec> specs;
    for (const std::string& text : texts) specs.push_back(ParseIndexSpec(text));
    return specs;
}

void RebuildIndexFiles(TDbfDataSet& dataSet, const std::vector<TIndexSpec>& specs) {
    // Each file keeps the spelling it has on disk. A damaged file could refuse
    // a tag that a new one takes, so it goes first.
    std::vector<TIndexSpec> resolved = specs;
    std::set<fs::path> removed;
    for (TIndexSpec& spec : resolved) {
        fs::path file = fs::path(spec.file).is_absolute() ? fs::path(spec.file)
                                                          : fs::path(dataSet.TableFolder()) / spec.file;
        file = ResolveFileName(file);
        spec.file = file.string();
        std::error_code ec;
        if (removed.insert(file).second && fs::exists(file, ec)) ForceDeleteFile(file, true);
    }
    for (const TIndexSpec& spec : resolved) AddIndexTag(dataSet, spec);
}
