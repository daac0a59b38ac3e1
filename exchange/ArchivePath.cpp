/*
 * Turns archive entry names into lists of path parts that cannot leave the unpacking folder. Walk
 * does the splitting for both callers and hands each ".." to a callback. SplitArchivePath refuses
 * it outright. ResolveLinkTarget lets it climb one part out of the list it starts from and fails
 * once that list is empty.
 */
#include "exchange/ArchivePath.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool StartsAtRoot(std::string_view name) {
    if (!name.empty() && IsSeparator(name[0])) return true;
    // "C:", "C:\x", "C:x": a drive of the system the archive was made on.
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Splits at separators, dropping empty and "." parts; ".." handled by `climb`.
template <typename Climb>
bool Walk(std::string_view name, std::vector<std::string>& parts, Climb climb) {
    size_t start = 0;
    // The <= runs one more round for the text after the last separator, which may be empty:
    // "a//b/./" gives "a" and "b".
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (!climb(parts)) return false;
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

bool SplitArchivePath(std::string_view name, std::vector<std::string>& parts) {
    parts.clear();
    if (StartsAtRoot(name)) return false;
    // Even a ".." that would stay inside, as in "a/../b", makes the whole name refused.
    return Walk(name, parts, [](std::vector<std::string>&) { return false; });
}

bool ResolveLinkTarget(const std::vector<std::string>& linkFolder, std::string_view target,
                       std::vector<std::string>& parts) {
    parts = linkFolder;
    if (target.empty() || StartsAtRoot(target)) return false;
    // Example: from {"a","b"}, "../c" gives {"a","c"}, while "../../../x" fails on the third
    // climb; on failure parts holds what was built so far.
    return Walk(target, parts, [](std::vector<std::string>& p) {
        if (p.empty()) return false;
        p.pop_back();
        return true;
    });
}

std::string JoinArchivePath(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined;
}
