/*
 * Implements write-then-rename: the constructor checks the folder and picks a unique hidden
 * temporary name. Writers put the file, and any registered companions, under that name, and Commit
 * syncs them and renames them over the target. Until Commit succeeds, the destructor deletes the
 * temporary file and its companions, ignoring errors.
 */
#include "ui/export/TargetFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"

namespace fs = std::filesystem;

namespace {

// Together with the process id, this keeps temporary names distinct between targets of one process
// and between processes: "price.xlsx" becomes ".~price-4321-1.xlsx".
std::atomic<unsigned> tempCounter{0};

fs::path WithExtension(fs::path path, const std::string& extension) {
    return path.replace_extension(extension);
}

}  // namespace

TTargetFile::TTargetFile(const fs::path& target) {
    std::error_code ec;
    // Made absolute so parent_path is a real folder even for a bare name such as "a.dbf".
    target_ = fs::absolute(target, ec);
    if (ec) RaiseOSError(ec, target.string());
    const fs::path folder = target_.parent_path();
    // is_directory returns false without an error code for a missing folder; that case is reported
    // as "no such file or directory".
    if (!fs::is_directory(folder, ec)) RaiseOSError(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory), folder.string());
    if (fs::is_directory(target_, ec)) RaiseOSError(std::make_error_code(std::errc::is_a_directory), target_.string());
    std::error_code writable;
    if (!FolderWritable(folder, writable)) RaiseOSError(writable, folder.string());
    temp_ = folder / (".~" + target_.stem().string() + "-" + std::to_string(::getpid()) + "-" +
                      std::to_string(++tempCounter) + target_.extension().string());
}

TTargetFile::~TTargetFile() {
    if (committed_) return;
    std::error_code ec;
    fs::remove(temp_, ec);
    for (const std::string& extension : companions_) fs::remove(WithExtension(temp_, extension), ec);
}

void TTargetFile::AddCompanion(const std::string& extension) {
    companions_.push_back(extension);
}

void TTargetFile::WriteAll(const std::string& bytes) {
    // O_TRUNC empties any leftover file. The loop retries on EINTR and continues after partial
    // writes, and a write of 0 bytes is reported as ENOSPC.
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) RaiseWriteError(temp_);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            RaiseOSError(error, target_.string());
        }
        done += static_cast<size_t>(n);
    }
    // EINVAL from fsync is ignored, as it is returned for files that do not support syncing.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int error = errno;
        ::close(fd);
        RaiseOSError(error, target_.string());
    }
    if (::close(fd) != 0) RaiseWriteError(target_);
}

void TTargetFile::Commit() {
    std::error_code ec;
    if (!fs::exists(temp_, ec)) RaiseWriteError(target_);
    SyncFileToDisk(temp_);
    // Companions are renamed before the main file, and a missing companion is skipped.
    for (const std::string& extension : companions_) {
        const fs::path from = WithExtension(temp_, extension);
        if (!fs::exists(from, ec)) continue;
        SyncFileToDisk(from);
        fs::rename(from, WithExtension(target_, extension), ec);
        if (ec) RaiseOSError(ec, target_.string());
    }
    fs::rename(temp_, target_, ec);
    if (ec) RaiseOSError(ec, target_.string());
    // Set only after the main rename succeeds, so a failed rename still lets the destructor clean
    // up.
    committed_ = true;
    // Syncs the folder so the rename itself reaches the disk.
    SyncFileToDisk(target_.parent_path());
}

void TTargetFile::CopyBytes(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) RaiseWriteError(from);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        RaiseOSError(error, to.string());
    }
    // Copies in 64 KiB blocks, retrying interrupted reads and writes and finishing partial writes.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(in);
            ::close(out);
            RaiseOSError(error, from.string());
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                const int error = w < 0 ? errno : ENOSPC;
                ::close(in);
                ::close(out);
                RaiseOSError(error, to.string());
            }
            done += w;
        }
    }
    ::close(in);
    if (::close(out) != 0) RaiseWriteError(to);
}

void TTargetFile::RaiseWriteError(const fs::path& path) {
    RaiseOSError(errno ? errno : EIO, path.string());
}
