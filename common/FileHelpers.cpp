/*
 * Implements the file operations over the error_code overloads of std::filesystem, so library
 * failures come back as codes and only Fail turns them into EOSError when raise is set. Every
 * operation except SyncFileToDisk and FolderWritable resolves its paths through ResolveFileName
 * first. ReplaceFileWithCopy is built from CopyFileTo and SyncFileToDisk. MoveFileTo falls back to
 * CopyFileTo followed by ForceDeleteFile across devices, and DeleteFilesByMask collects its
 * matches before deleting them with ForceDeleteFile.
 */
#include "common/FileHelpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "common/Exceptions.h"
#include "common/FileMask.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/TextCase.h"

namespace fs = std::filesystem;

namespace {

std::error_code Errno(int value) {
    return std::error_code(value, std::generic_category());
}

// The common ending of the operations that take `raise`.
bool Fail(std::error_code code, const fs::path& path, bool raise) {
    // RaiseOSError does not return, so false is reached only without raise.
    if (raise) RaiseOSError(code, path.string());
    return false;
}

bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Only spaces are trimmed, not tabs.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

TDateTime FileDateOf(const fs::path& path) {
    const fs::path file = ResolveFileName(path);
    std::error_code ec;
    // A folder or a missing file gives 0; the file clock is converted to the system clock and then
    // to local time.
    if (!fs::is_regular_file(file, ec)) return 0;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return 0;
    return SystemTimeToDateTime(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(time)));
}

bool SetFileDateOf(const fs::path& path, TDateTime time) {
    TDateTimeParts parts;
    // The value is checked first so that NaN or an out-of-range value gives false instead of the
    // EConvertError DateTimeToSystemTime would raise.
    if (!TryDecodeDateTime(time, parts)) return false;
    const fs::path file = ResolveFileName(path);
    std::error_code ec;
    const auto fileTime = std::chrono::time_point_cast<fs::file_time_type::duration>(
        std::chrono::file_clock::from_sys(DateTimeToSystemTime(time)));
    fs::last_write_time(file, fileTime, ec);
    return !ec;
}

int64_t FileSizeOf(const fs::path& path) {
    const fs::path file = ResolveFileName(path);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return -1;
    const auto size = fs::file_size(file, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

bool ForceDeleteFile(const fs::path& path, bool raise) {
    const fs::path file = ResolveFileName(path);
    std::error_code ec;
    // symlink_status makes a link count as itself, so the link is deleted and not its target, and
    // the permission change, which would follow the link, is skipped for links.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (status.type() == fs::file_type::not_found) return Fail(Errno(ENOENT), file, raise);
    if (status.type() == fs::file_type::directory) return Fail(Errno(EISDIR), file, raise);
    if (status.type() != fs::file_type::symlink &&
        (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
    // A failed permission change is not reported, because remove overwrites ec. A remove that
    // found nothing and set no error counts as ENOENT.
    if (!fs::remove(file, ec) && !ec) ec = Errno(ENOENT);
    return ec ? Fail(ec, file, raise) : true;
}

bool DeleteFilesByMask(const fs::path& mask, bool raise) {
    const fs::path folder = ResolveFileName(mask.parent_path());
    const std::string pattern = mask.filename().string();
    std::vector<fs::path> matching;
    std::error_code ec;
    // An empty parent (a bare mask such as "*.dbf") means the current folder.
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // is_directory follows links, so a link to a folder is skipped too.
        if (it->is_directory(typeError)) continue;
        if (MatchesFileMask(it->path().filename().string(), pattern))
            matching.push_back(it->path());
    }
    if (ec) return Fail(ec, where, raise);
    bool all = true;
    // Deleting happens after the listing ends, so removals do not disturb the directory iteration;
    // with raise the first failure leaves the rest undeleted.
    for (const fs::path& file : matching)
        if (!ForceDeleteFile(file, raise)) all = false;
    return all;
}

bool CopyFileTo(const fs::path& source, const fs::path& target, bool overwrite, bool raise) {
    const fs::path from = ResolveFileName(source);
    const fs::path to = ResolveFileName(target);
    std::error_code ec;
    if (!IsRegularFile(from)) {
        const bool exists = fs::exists(from, ec);
        // A source that exists but is not a regular file (a folder, for example) reports EISDIR.
        return Fail(Errno(exists ? EISDIR : ENOENT), from, raise);
    }
    if (fs::exists(to, ec) && !overwrite) return Fail(Errno(EEXIST), to, raise);
    fs::copy_file(from, to,
                  overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
    if (ec) return Fail(ec, to, raise);
    // The copy keeps the source's modification time: callers compare file
    // dates (a received price list against the one in use), and a copy must
    // not look newer than what it was made from.
    const auto time = fs::last_write_time(from, ec);
    // A failure to copy the time still counts as a successful copy.
    if (!ec) fs::last_write_time(to, time, ec);
    return true;
}

bool MoveFileTo(const fs::path& source, const fs::path& target, bool replace, bool raise) {
    // Compared as written, before any lookup: "Price.dbf " and "PRICE.DBF" succeed without
    // touching the disk.
    if (SameText(TrimBlanks(source.string()), TrimBlanks(target.string()))) return true;
    const fs::path from = ResolveFileName(source);
    const fs::path to = ResolveFileName(target);
    std::error_code ec;
    if (fs::symlink_status(from, ec).type() == fs::file_type::not_found)
        return Fail(Errno(ENOENT), from, raise);
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) {
        // Two names resolving to the same file are success even without replace.
        if (fs::equivalent(from, to, ec)) return true;
        if (!replace) return Fail(Errno(EEXIST), to, raise);
    }
    fs::rename(from, to, ec);
    if (ec == std::errc::cross_device_link) {
        // Across file systems the copy overwrites the target; if the later delete fails, both
        // files remain and the result is false.
        if (!CopyFileTo(from, to, true, raise)) return false;
        return ForceDeleteFile(from, raise);
    }
    return ec ? Fail(ec, to, raise) : true;
}

bool SyncFileToDisk(const fs::path& path) {
    // O_CLOEXEC keeps the descriptor out of processes started meanwhile; read-only opening also
    // works for a folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool ReplaceFileWithCopy(const fs::path& source, const fs::path& target, bool raise) {
    const fs::path to = ResolveFileName(target);
    fs::path temporary = to;
    temporary += ".$$$";
    temporary = ResolveFileName(temporary);  // a leftover in another spelling is reused
    std::error_code ec;
    // A leftover temporary file from an interrupted run is removed before copying.
    fs::remove(temporary, ec);
    try {
        if (!CopyFileTo(source, temporary, true, raise)) {
            fs::remove(temporary, ec);
            return false;
        }
    } catch (...) {
        fs::remove(temporary, ec);
        throw;
    }
    if (!SyncFileToDisk(temporary)) {
        // errno is the one left by the failed open or fsync; EIO stands in when it is 0.
        const int error = errno ? errno : EIO;
        fs::remove(temporary, ec);
        return Fail(Errno(error), to, raise);
    }
    fs::rename(temporary, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Fail(ec, to, raise);
    }
    // Syncing the folder writes the rename's entry to the disk; its result is not checked, since
    // the target is already replaced.
    SyncFileToDisk(to.parent_path().empty() ? fs::path(".") : to.parent_path());
    return true;
}

bool FolderWritable(const fs::path& folder, std::error_code& error) {
    // access checks both write and search permission, because creating an entry in a folder needs
    // both.
    if (::access(folder.c_str(), W_OK | X_OK) == 0) {
        error.clear();
        return true;
    }
    error = Errno(errno);
    return false;
}
