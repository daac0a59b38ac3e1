#pragma once
// Byte-range locks that belong to one open of a file (open file description
// locks), so that two opens in one process exclude each other as two
// processes do, and closing one open never drops the other's locks.

#include <cstdint>

// Sets (F_RDLCK, F_WRLCK) or clears (F_UNLCK) the lock on the range without
// waiting; false when another open holds a conflicting lock.
bool SetRangeLock(int fd, short type, int64_t offset, int64_t length);
