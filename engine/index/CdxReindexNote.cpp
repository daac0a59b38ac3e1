/*
 * Saves, loads and deletes the note that lists the tag definitions a reindex still has to rebuild.
 * The writer puts a signature line first, then five zero-terminated fields for each tag, and puts
 * the note in place by writing a temporary file and renaming it. The reader rejects the note
 * unless the signature matches, the last field ends in its zero byte and the fields split evenly
 * into groups of five.
 */
#include "engine/index/CdxReindexNote.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// First line of a note; then per tag five fields, each ended by a zero byte
// (expressions and names never hold one): name, key, FOR, "U" or "-",
// "D" or "-".
constexpr char kSignature[] = "reindex 1\n";
// Must match the five fields WriteCdxReindexNote appends for each tag; ReadCdxReindexNote rejects
// any field count that is not a multiple of it.
constexpr size_t kFieldsPerTag = 5;

}  // namespace

std::string CdxReindexNoteName(const std::string& indexFileName) {
    return indexFileName + ".reindex";
}

bool WriteCdxReindexNote(const std::string& indexFileName,
                         const std::vector<TCdxTagDefinition>& tags) {
    std::string text = kSignature;
    for (const TCdxTagDefinition& tag : tags) {
        for (const std::string* field : {&tag.name, &tag.keyExpression, &tag.forExpression}) {
            text += *field;
            text += '\0';
        }
        text += tag.unique ? "U" : "-";
        text += '\0';
        text += tag.descending ? "D" : "-";
        text += '\0';
    }
    const std::string name = CdxReindexNoteName(indexFileName);
    // Writing under a separate name first means the note's own name only changes when the rename
    // succeeds.
    const std::string temporary = name + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // A failed open or write leaves the stream failed, so flush reports it here and false is
        // returned before any rename.
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, name, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

std::optional<std::vector<TCdxTagDefinition>> ReadCdxReindexNote(const std::string& indexFileName) {
    std::ifstream in(CdxReindexNoteName(indexFileName), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string_view signature(kSignature);
    if (text.compare(0, signature.size(), signature) != 0) return std::nullopt;
    std::vector<std::string> fields;
    size_t at = signature.size();
    while (at < text.size()) {
        const size_t end = text.find('\0', at);
        // A last field without its zero byte means the note was cut short, so the whole note is
        // rejected rather than read in part.
        if (end == std::string::npos) return std::nullopt;
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // A group of fewer than five fields at the end also rejects the note, so no tag is built from
    // missing fields.
    if (fields.size() % kFieldsPerTag != 0) return std::nullopt;
    std::vector<TCdxTagDefinition> tags;
    for (size_t i = 0; i < fields.size(); i += kFieldsPerTag) {
        // Any flag field other than exactly "U" or "D" reads as false.
        tags.push_back(
            {fields[i], fields[i + 1], fields[i + 2], fields[i + 3] == "U", fields[i + 4] == "D"});
    }
    return tags;
}

void RemoveCdxReindexNote(const std::string& indexFileName) {
    std::error_code ec;
    // Errors are ignored, including a note that does not exist.
    std::filesystem::remove(CdxReindexNoteName(indexFileName), ec);
}
