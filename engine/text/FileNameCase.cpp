/*
 * Finds the real spelling of table, memo and index paths on a case-sensitive file system.
 * ResolveFileName walks a path one component at a time, using Exists for an exact hit and
 * FindInFolder for a match that ignores case. The table helpers build their paths and then pass
 * them through ResolveFileName.
 */
#include "engine/text/FileNameCase.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/text/AnsiText.h"
#include "engine/text/CodePages.h"
#include "engine/text/TextCase.h"

namespace fs = std::filesystem;

namespace {

// symlink_status does not follow links, so a dangling link still counts as existing; any error
// counts as absent.
bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// The name of the entry of `folder` matching `name` ignoring case, if any.
std::optional<fs::path> FindInFolder(const fs::path& folder, const std::string& name) {
    const std::string wanted = UpperCaseText(name);
    std::optional<std::string> best;
    std::error_code ec;
    // An empty folder means the current directory. An unreadable directory gives no match, and an
    // error partway through gives the best match found so far.
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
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
    // Root parts, ".", ".." and empty parts are copied without lookup, as is everything after the
    // first part found in no spelling. Example: with /data/PRICE.DBF on disk, "/data/price.dbf"
    // resolves to that file.
    for (const fs::path& part : path) {
        if (!resolving || part == path.root_name() || part == path.root_directory() ||
            part == "." || part == ".." || part.empty()) {
            result /= part;
            continue;
        }
        const fs::path exact = result / part;
        if (Exists(exact)) {
            result = exact;
        } else if (auto found = FindInFolder(result, part.string())) {
            result /= *found;
        } else {
            result = exact;
            resolving = false;
        }
    }
    return result;
}

std::string ReplaceExtension(const std::string& path, std::string_view extension) {
    fs::path p(path);
    p.replace_extension(fs::path(std::string(extension)));
    return p.string();
}

std::string TableFilePath(const std::string& path) {
    fs::path p(path);
    if (!p.has_extension()) p += ".DBF";
    std::error_code ec;
    // If making the path absolute fails, the relative path is kept.
    if (!p.is_absolute()) {
        const fs::path absolute = fs::absolute(p, ec);
        if (!ec) p = absolute;
    }
    return ResolveFileName(p.lexically_normal()).string();
}

std::string TableNameOf(const std::string& path) {
    return AnsiUpper(Utf8ToCp1251(fs::path(path).stem().string()));
}

std::string SiblingFileName(const std::string& tablePath, std::string_view extension) {
    const std::string own = fs::path(tablePath).extension().string();
    bool upper = false;
    // Any ASCII capital in the table's extension makes the new extension upper case, so ".Dbf"
    // gives ".FPT".
    for (char c : own) upper = upper || (c >= 'A' && c <= 'Z');
    std::string ext(extension);
    for (char& c : ext) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return ResolveFileName(ReplaceExtension(tablePath, ext)).string();
}
