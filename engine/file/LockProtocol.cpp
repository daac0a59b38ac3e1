/*
 * Maps each locking scheme to the byte range that TDiskFile::Lock should take, as an offset and a
 * length; in every function the default case serves both Default and FoxLock.
 */
#include "engine/file/LockProtocol.h"

TLockRegion TableLockRegion(TLockProtocol protocol) {
    switch (protocol) {
        case TLockProtocol::DB4Lock:
            return {0x40000000, 0xB0000000};
        case TLockProtocol::ClipLock:
            return {1000000000, 1000000000};
        default:
            // 0x40000000 + 0x3FFFFFFF = 0x7FFFFFFF, so the Default table region ends with the
            // header byte 0x7FFFFFFE and includes it.
            return {0x40000000, 0x3FFFFFFF};
    }
}

TLockRegion HeaderLockRegion(TLockProtocol protocol) {
    switch (protocol) {
        case TLockProtocol::DB4Lock:
            return {0xEFFFFFFF, 1};
        case TLockProtocol::ClipLock:
            return {1000000000, 1};
        default:
            return {0x7FFFFFFE, 1};
    }
}

TLockRegion RecordLockRegion(TLockProtocol protocol, int64_t recNo, bool indexOpen,
                             int64_t headerLength, int64_t recordLength) {
    switch (protocol) {
        case TLockProtocol::DB4Lock:
            return {static_cast<uint64_t>(0xEFFFFFFFLL - recNo - 1), 1};
        case TLockProtocol::ClipLock:
            return {static_cast<uint64_t>(1000000000LL + recNo), 1};
        default:
            // With an index open, record numbers count down from the header byte: record 1 gets
            // 0x7FFFFFFD. Without an index, a header of 97 bytes and records of 10 bytes put
            // record 3 at 0x40000000 + 117.
            if (indexOpen) return {static_cast<uint64_t>(0x7FFFFFFELL - recNo), 1};
            return {static_cast<uint64_t>(0x40000000LL + headerLength + (recNo - 1) * recordLength),
                    1};
    }
}

TLockRegion MemoLockRegion(TLockProtocol protocol) {
    switch (protocol) {
        case TLockProtocol::DB4Lock:
            return {0xEFFFFFFE, 2};
        case TLockProtocol::ClipLock:
            return {1000000000, 1};
        default:
            return {0x7FFFFFFD, 1};
    }
}
