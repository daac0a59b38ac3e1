/*
 * Resolves a path one component at a time against the disk, taking the existing spelling of each
 * name that differs only in letter case.
 */
#include "common/ResolveFileName.h"

#include <optional>
#include <string>
#include <system_error>

#include "common/TextCase.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& path) {
    std::error_code ec;
    // symlink_status makes a dangling link still count as present; any error counts as absent.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// The name of the entry of `folder` matching `name` ignoring case, if any.
std::optional<fs::path> FindInFolder(const fs::path& folder, const std::string& name) {
    const std::string wanted = UpperCaseText(name);
    std::optional<std::string> best;
    std::error_code ec;
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        // Keeping the smallest match in byte order makes the choice independent of directory
        // order.
        if (UpperCaseText(candidate) == wanted && (!best || candidate < *best))
            best = std::move(candidate);
    }
    if (!best) return std::nullopt;
    return fs::path(*best);
}

}  // namespace

fs::path ResolveFileName(const fs::path& path) {
    if (path.empty() || Exists(path)) return path;
    fs::path result;
    bool resolving = true;
    for (const fs::path& part : path) {
        // Root parts, ".", ".." and empty parts (a trailing separator) are copied unchanged, as is
        // everything after the first missing part.
        if (!resolving || part == path.root_name() || part == path.root_directory() ||
            part == "." || part == ".." || part.empty()) {
            result /= part;
            continue;
        }
        const fs::path exact = result / part;
        if (Exists(exact)) {
            result = exact;
        } else if (auto found = FindInFolder(result, part.string())) {
            // For example, "data/PARAMS.DBF" with "Data/Params.dbf" on disk resolves to
            // "Data/Params.dbf".
            result /= *found;
        } else {
            result = exact;
            resolving = false;
        }
    }
    return result;
}
