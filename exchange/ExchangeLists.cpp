/*
 * Trims names for the requested-file list and drops empty or repeated ones. Reports whether any
 * unpack entry is a picture or a requested file. ProgramRunFlags hands out one static flags
 * object, the same one on every call for the life of the program.
 */
#include "exchange/ExchangeLists.h"

#include "engine/text/TextCase.h"

namespace {

std::string TrimmedName(const std::string& name) {
    const size_t first = name.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = name.find_last_not_of(" \t\r\n");
    return name.substr(first, last - first + 1);
}

}  // namespace

void TRequestedFiles::Add(const std::string& name) {
    const std::string trimmed = TrimmedName(name);
    // A name of only blanks trims to empty and is dropped here.
    if (trimmed.empty()) return;
    for (const std::string& listed : names_)
        if (SameText(listed, trimmed)) return;
    names_.push_back(trimmed);
}

bool TExchangeLists::HasImageEntries() const {
    for (const TUnpackEntry& entry : unpackList)
        if (entry.kind == TUnpackKind::Images || entry.kind == TUnpackKind::RequestedFile)
            return true;
    return false;
}

TProgramRunFlags& ProgramRunFlags() {
    static TProgramRunFlags flags;
    return flags;
}
