/*
 * Wraps one POSIX file descriptor: Open or Create takes a non-blocking flock, shared or exclusive,
 * for the whole open, reads and writes go through pread and pwrite at explicit offsets, and Lock
 * and Unlock keep one counted byte-range lock. Each failure throws EDbfError naming the file
 * through Fail. Close gives up the descriptor with its locks and forgets the lock count; Open and
 * Create call it first, so one object can be reopened.
 */
#include "engine/file/DiskFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "engine/file/RangeLock.h"

TDiskFile::TDiskFile(std::string fileName) : fileName_(std::move(fileName)) {}

TDiskFile::~TDiskFile() {
    Close();
}

// Never returns, it throws, so the code after a Fail in the methods below is not reached.
void TDiskFile::Fail(const char* format) const {
    throw EDbfError(FormatMessage(format, fileName_.c_str()));
}

void TDiskFile::Open(bool shared, bool readWrite) {
    Close();
    int fd;
    do {
        fd = ::open(fileName_.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // ENOENT or ENOTDIR count as not found; every other open error as access denied.
        if (errno == ENOENT || errno == ENOTDIR) Fail("File %s could not be found");
        Fail("Access denied to file %s");
    }
    struct stat st {};
    // A folder can be opened read-only, so it is refused here after the open.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        Fail("Access denied to file %s");
    }
    // LOCK_NB makes a conflicting lock fail at once instead of waiting: an exclusive open fails
    // while any other open holds its flock, a shared one while another holds it exclusively.
    int rc;
    do {
        rc = flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        Fail("Access denied to file %s");
    }
    // Members are set only after every check has passed, so a failed Open leaves the object
    // closed.
    fd_ = fd;
    shared_ = shared;
    readWrite_ = readWrite;
    lockCount_ = 0;
}

void TDiskFile::Create() {
    Close();
    int fd;
    do {
        // O_CREAT without O_TRUNC: an existing file keeps its contents until the exclusive flock
        // below is held.
        fd = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail("Could not create file %s");
    // Never empty a file that another open is using.
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // Emptied only once the exclusive flock is held; the object then behaves as an exclusive
    // read-write Open.
    if (rc != 0 || ftruncate(fd, 0) != 0) {
        ::close(fd);
        Fail("Could not create file %s");
    }
    fd_ = fd;
    shared_ = false;
    readWrite_ = true;
    lockCount_ = 0;
}

void TDiskFile::Close() {
    if (fd_ < 0) return;
    ::close(fd_);  // releases the flock and every OFD lock of this open
    fd_ = -1;
    lockCount_ = 0;
}

int64_t TDiskFile::Size() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) Fail("Error getting FileSize for file %s");
    return st.st_size;
}

size_t TDiskFile::ReadAt(int64_t pos, void* buffer, size_t count) const {
    if (fd_ < 0 || pos < 0) Fail("Error on Read of file %s");
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // Loops because pread may return fewer bytes than asked; EINTR retries and 0 means end of
    // file, so the count is short only there: 100 bytes at offset 950 of a 1000-byte file give 50.
    while (done < count) {
        ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(pos + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Error on Read of file %s");
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void TDiskFile::ReadExactAt(int64_t pos, void* buffer, size_t count) const {
    // For callers that need every byte: a read cut short by the end of the file is an error.
    if (ReadAt(pos, buffer, count) != count) Fail("Error on Read of file %s");
}

void TDiskFile::WriteAt(int64_t pos, const void* buffer, size_t count) {
    if (fd_ < 0 || pos < 0 || !readWrite_) Fail("Error writing to %s");
    size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(pos + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Error writing to %s");
        }
        // A write that makes no progress would loop forever, so it is an error.
        if (n == 0) Fail("Error writing to %s");
        done += static_cast<size_t>(n);
    }
}

void TDiskFile::Flush() {
    if (fd_ < 0) Fail("Error on Flush for file %s");
    // A read-only open has nothing of its own to write back.
    if (!readWrite_) return;
    // EINVAL is tolerated because fdatasync fails with it on files that do not support syncing.
    if (fdatasync(fd_) != 0 && errno != EINVAL) Fail("Error on Flush for file %s");
}

bool TDiskFile::HasFullAccess() const {
    // Exclusive opens always have full access; shared ones only while IsLocked reports the
    // kFullAccessOffset, kFullAccessLength range locked.
    return fd_ >= 0 && (!shared_ || IsLocked(kFullAccessOffset, kFullAccessLength));
}

void TDiskFile::Truncate(int64_t size) {
    // Truncating needs the file to itself: an exclusive open, or a shared one holding the
    // full-access range.
    if (!HasFullAccess()) {
        throw EDbfError(
            FormatMessage("%s requires full access to file %s", "Truncate", fileName_.c_str()));
    }
    int rc;
    do {
        rc = ftruncate(fd_, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) Fail("Error in Truncate of file %s");
}

bool TDiskFile::Lock(uint64_t offset, uint64_t length) {
    if (fd_ < 0) return false;
    // One range at a time, counted: locking the same offset and length again only raises the
    // count, and any other range fails while one is held. Lock(100, 10) twice gives a count of 2,
    // Lock(200, 10) then returns false, and two Unlocks release it.
    if (lockCount_ > 0) {
        if (lockOffset_ != offset || lockLength_ != length) return false;
        ++lockCount_;
        return true;
    }
    // Exclusive opens already keep other opens out, so only shared ones take an OS range lock: a
    // write lock when read-write, a read lock when read-only.
    if (shared_ && !SetRangeLock(fd_, readWrite_ ? F_WRLCK : F_RDLCK, static_cast<int64_t>(offset),
                                 static_cast<int64_t>(length)))
        return false;
    lockOffset_ = offset;
    lockLength_ = length;
    lockCount_ = 1;
    return true;
}

void TDiskFile::Unlock() {
    // Unlock without a lock does nothing; only the last of nested unlocks releases the range.
    if (lockCount_ == 0) return;
    if (--lockCount_ > 0) return;
    if (shared_ && !SetRangeLock(fd_, F_UNLCK, static_cast<int64_t>(lockOffset_),
                                 static_cast<int64_t>(lockLength_))) {
        Fail("Error in Unlock of file %s");
    }
}
