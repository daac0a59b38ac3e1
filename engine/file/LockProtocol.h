#pragma once
// The byte-range lock regions of the three locking schemes other xBase
// programs use on shared tables and memo files. Default and FoxLock are the
// same scheme.

#include <cstdint>

enum class TLockProtocol { Default, FoxLock, DB4Lock, ClipLock };

struct TLockRegion {
    uint64_t offset = 0;
    uint64_t length = 0;
};

TLockRegion TableLockRegion(TLockProtocol protocol);
TLockRegion HeaderLockRegion(TLockProtocol protocol);
// Record n (1-based). With the Default scheme the region depends on whether
// an index file is open with the table.
TLockRegion RecordLockRegion(TLockProtocol protocol, int64_t recNo, bool indexOpen,
                             int64_t headerLength, int64_t recordLength);
TLockRegion MemoLockRegion(TLockProtocol protocol);
