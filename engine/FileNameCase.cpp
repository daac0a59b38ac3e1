/*
 * Fits names written for case-insensitive file systems to the files that exist.
 * ResolveFileNameCase scans the folder for a name equal ignoring ASCII case. TableFilePath and
 * SiblingFileName build a candidate spelling and resolve it last, so an existing file beats the
 * built spelling.
 */
#include "engine/FileNameCase.h"

#include <filesystem>
#include <system_error>

#include "engine/AnsiText.h"
#include "engine/CodePages.h"

namespace fs = std::filesystem;

namespace {

// Only a–z are folded; bytes above 0x7F, such as UTF-8 Cyrillic, must match exactly.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string ResolveFileNameCase(const std::string& path) {
    std::error_code ec;
    const fs::path p(path);
    // An exact existing path returns without a scan; an error from exists counts as not existing.
    if (fs::exists(p, ec)) return path;
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string wanted = p.filename().string();
    // The scan stops silently at the first error, and when several names differ only in case the
    // first in directory order wins.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (EqualIgnoringAsciiCase(name, wanted)) {
            // A bare name stays bare rather than gaining a "./" prefix.
            return p.has_parent_path() ? (folder / name).string() : name;
        }
    }
    return path;
}

std::string ReplaceExtension(const std::string& path, std::string_view extension) {
    fs::path p(path);
    p.replace_extension(fs::path(std::string(extension)));
    return p.string();
}

std::string TableFilePath(const std::string& path) {
    fs::path p(path);
    // "price" becomes "price.DBF"; an existing extension in any case is kept.
    if (!p.has_extension()) p += ".DBF";
    std::error_code ec;
    if (!p.is_absolute()) {
        const fs::path absolute = fs::absolute(p, ec);
        // When the absolute form cannot be built, the path stays relative.
        if (!ec) p = absolute;
    }
    return ResolveFileNameCase(p.lexically_normal().string());
}

std::string TableNameOf(const std::string& path) {
    // The stem is converted from UTF-8 to Windows-1251 before upper-casing, so the result holds
    // Windows-1251 bytes, not UTF-8.
    return AnsiUpper(Utf8ToCp1251(fs::path(path).stem().string()));
}

std::string SiblingFileName(const std::string& tablePath, std::string_view extension) {
    const std::string own = fs::path(tablePath).extension().string();
    bool upper = false;
    // Any upper-case ASCII letter in the table's extension makes the new one upper case (".Dbf"
    // leads to ".FPT"); an empty extension leads to lower case.
    for (char c : own) upper = upper || (c >= 'A' && c <= 'Z');
    std::string ext(extension);
    for (char& c : ext) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return ResolveFileNameCase(ReplaceExtension(tablePath, ext));
}
