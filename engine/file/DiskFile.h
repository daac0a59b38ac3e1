#pragma once
// One open table, memo or index file: positioned reads and writes, the
// sharing mode of the open (exclusive or shared), and byte-range locks.
//
// Sharing is emulated with flock(): an exclusive open holds an exclusive flock
// and a shared open a shared one, so an exclusive open is refused while any
// other open exists and the other way round. Byte-range locks are Linux
// open-file-description locks (F_OFD_SETLK): they belong to this open, so two
// opens of one file in the same process exclude each other as two processes
// do. In an exclusive open locks are only counted, never taken.
//
// Every failure raises EDbfError with the file-level message and the full
// file name; a refused lock is not a failure (Lock returns false).

#include <cstddef>
#include <cstdint>
#include <string>

class TDiskFile {
public:
    explicit TDiskFile(std::string fileName);
    ~TDiskFile();
    TDiskFile(const TDiskFile&) = delete;
    TDiskFile& operator=(const TDiskFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    // Opens an existing file. "File %s could not be found" when missing,
    // "Access denied to file %s" when the system or the sharing mode refuses.
    void Open(bool shared, bool readWrite);
    // Creates the file, or empties an existing one that nobody else has open,
    // and keeps it open exclusively for reading and writing.
    // "Could not create file %s" on failure.
    void Create();
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    bool Shared() const { return shared_; }
    bool ReadWrite() const { return readWrite_; }

    int64_t Size() const;  // "Error getting FileSize for file %s"

    // Reads up to count bytes at pos; returns the number read (short at the
    // end of the file). "Error on Read of file %s" on a system error.
    size_t ReadAt(int64_t pos, void* buffer, size_t count) const;
    // Reads exactly count bytes or raises "Error on Read of file %s".
    void ReadExactAt(int64_t pos, void* buffer, size_t count) const;
    // Writes all bytes or raises "Error writing to %s".
    void WriteAt(int64_t pos, const void* buffer, size_t count);
    void Flush();  // "Error on Flush for file %s"
    // Needs full access: "%s requires full access to file %s" with "Truncate".
    void Truncate(int64_t size);

    // Locks the region [offset, offset + length). Locking the region already
    // held only counts; a different region while one is held fails. Returns
    // false when the region is held by another open.
    bool Lock(uint64_t offset, uint64_t length);
    // Drops one count of the held lock; releases it at zero.
    // "Error in Unlock of file %s" when the system refuses.
    void Unlock();
    bool Locked() const { return lockCount_ > 0; }
    int LockCount() const { return lockCount_; }
    bool IsLocked(uint64_t offset, uint64_t length) const {
        return lockCount_ > 0 && lockOffset_ == offset && lockLength_ == length;
    }
    // Exclusive open, or shared with the whole-file region 0..0x7FFFFFFF held.
    bool HasFullAccess() const;

    static constexpr uint64_t kFullAccessOffset = 0;
    static constexpr uint64_t kFullAccessLength = 0x7FFFFFFF;

private:
    [[noreturn]] void Fail(const char* format) const;

    std::string fileName_;
    int fd_ = -1;
    bool shared_ = false;
    bool readWrite_ = false;
    int lockCount_ = 0;
    uint64_t lockOffset_ = 0;
    uint64_t lockLength_ = 0;
};
