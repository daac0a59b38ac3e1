#pragma once
// The tags a reindex is rebuilding, kept in a small file beside the index
// file (its name followed by ".reindex", outside the shared formats) from
// before the index file is cut until the last tag is back in it. A reindex
// cut short by a crash leaves the tags rebuilt so far in the file and the
// others only here, so the next open for writing can finish the work instead
// of losing those tags.
//
// A folder where the note cannot be written only loses that help.

#include <optional>
#include <string>
#include <vector>

struct TCdxTagDefinition {
    std::string name;
    std::string keyExpression;
    std::string forExpression;
    bool unique = false;
    bool descending = false;
};

std::string CdxReindexNoteName(const std::string& indexFileName);

// Writes the note (through a temporary file and a rename); false when it
// could not be written.
bool WriteCdxReindexNote(const std::string& indexFileName,
                         const std::vector<TCdxTagDefinition>& tags);
// The tags of a note left behind; nothing when there is none or it cannot be
// read whole.
std::optional<std::vector<TCdxTagDefinition>> ReadCdxReindexNote(const std::string& indexFileName);
void RemoveCdxReindexNote(const std::string& indexFileName);
