/*
 * Parses the one-line index tag descriptions into TTagDescription records and applies them to an
 * open TDbfDataSet. ParseTagDescription splits on ";" and trims each field. ParseTagDescriptions
 * applies it to a list. RebuildIndexFiles resolves every index file to its spelling on disk,
 * deletes each file once, then adds the tags in the order given, each through AddIndexTag.
 */
#include "store/TagDescription.h"

#include <filesystem>
#include <set>
#include <vector>

#include "common/FileHelpers.h"
#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"
#include "engine/text/FileNameCase.h"

namespace fs = std::filesystem;

namespace {

// Removes leading and trailing blanks, tabs, CR and LF. A text made only of those characters
// becomes the empty string.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Compares the first character with the upper-case letter and with its lower-case form. For 'U',
// 'U' - 'A' + 'a' gives 'u'. An empty field never matches.
bool StartsWithLetter(const std::string& field, char upper) {
    return !field.empty() && (field[0] == upper || field[0] == upper - 'A' + 'a');
}

}  // namespace

// For "a;b;c" there are three fields, and resize fills the for-expression and both flags with
// empty text. A trailing ";" adds one more empty field, so "a;b;c;;;;" has seven fields and is
// rejected.
TTagDescription ParseTagDescription(std::string_view text) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t semicolon = text.find(';', start);
        // When no ";" is left, semicolon is npos and substr takes the rest of the text, so the
        // last field is never lost.
        fields.push_back(Trimmed(text.substr(start, semicolon - start)));
        if (semicolon == std::string_view::npos) break;
        start = semicolon + 1;
    }
    if (fields.size() < 3 || fields.size() > 6 || fields[0].empty() || fields[1].empty() ||
        fields[2].empty())
        throw Exception("Неверное описание индекса: " + std::string(text));
    fields.resize(6);
    TTagDescription description;
    description.file = fields[0];
    description.tag = fields[1];
    description.key = fields[2];
    description.forExpression = fields[3];
    description.unique = StartsWithLetter(fields[4], 'U');
    description.descending = StartsWithLetter(fields[5], 'D');
    return description;
}

// The dataset's call takes the fields in its own order, with unique passed negated.
void AddIndexTag(TDbfDataSet& dataSet, const TTagDescription& description) {
    dataSet.AddIndexTag(description.file, description.tag, description.descending,
                        !description.unique, description.forExpression, description.key);
}

std::vector<TTagDescription> ParseTagDescriptions(const std::vector<std::string>& texts) {
    std::vector<TTagDescription> descriptions;
    for (const std::string& text : texts) descriptions.push_back(ParseTagDescription(text));
    return descriptions;
}

void RebuildIndexFiles(TDbfDataSet& dataSet, const std::vector<TTagDescription>& descriptions) {
    // Each file keeps the spelling it has on disk. A damaged file could refuse
    // a tag that a new one takes, so it goes first.
    std::vector<TTagDescription> resolved = descriptions;
    // Holds each resolved path already handled, so a file named by several descriptions is deleted
    // only once and its tags are then all added to the new file.
    std::set<fs::path> removed;
    for (TTagDescription& description : resolved) {
        fs::path file = fs::path(description.file).is_absolute()
                            ? fs::path(description.file)
                            : fs::path(dataSet.TableFolder()) / description.file;
        // Gives the spelling found on disk, so the existence check, the deletion and the later
        // AddIndexTag all use the same name.
        file = ResolveFileName(file);
        description.file = file.string();
        std::error_code ec;
        if (removed.insert(file).second && fs::exists(file, ec)) ForceDeleteFile(file, true);
    }
    for (const TTagDescription& description : resolved) AddIndexTag(dataSet, description);
}
