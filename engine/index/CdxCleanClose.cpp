#include "engine/index/CdxCleanClose.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/base/ByteOrder.h"
#include "engine/file/RangeLock.h"

namespace {

constexpr int64_t kSlotSize = 8;
// More writers than this at once do not happen; a longer file is damaged and
// only its first slots are read.
constexpr int64_t kMaxSlots = 4096;

enum : uint8_t { kFree = 0, kOpen = 1, kWriting = 2, kOutOfStep = 3, kWritingBatch = 4 };

// Whether another open holds a lock on the range (for read-only looks).
bool RangeHeld(int fd, int64_t offset, int64_t length) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;  // cannot tell: assume alive
    return fl.l_type != F_UNLCK;
}

bool WriteAll(int fd, int64_t pos, const void* data, size_t count) {
    const auto* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = pwrite(fd, p, count, static_cast<off_t>(pos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        pos += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string TCdxCleanClose::SideFileName(const std::string& indexFileName) {
    return indexFileName + ".writers";
}

TCdxCleanClose::TCdxCleanClose(const std::string& indexFileName, bool writer)
    : fileName_(SideFileName(indexFileName)) {
    bool canWrite = true;
    do {
        fd_ = ::open(fileName_.c_str(), O_RDWR | O_CLOEXEC | (writer ? O_CREAT : 0), 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0 && !writer) {
        canWrite = false;
        fd_ = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) return;

    // The slots as they are now.
    std::vector<uint8_t> bytes(static_cast<size_t>(kMaxSlots * kSlotSize));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    const int64_t slots = static_cast<int64_t>(got) / kSlotSize;
    for (int64_t i = 0; i < slots; ++i) {
        const uint8_t* slot = bytes.data() + i * kSlotSize;
        if (slot[0] == kFree) continue;
        // A slot in use whose lock is free: its writer is gone.
        bool gone;
        if (canWrite) {
            gone = LockSlot(i);
            if (gone) deadSlots_.push_back(i);  // held until forgotten
        } else {
            gone = !RangeHeld(fd_, i * kSlotSize, kSlotSize);
        }
        if (!gone) continue;
        leftOver_.any = true;
        if (slot[0] == kWriting) {
            leftOver_.records.push_back(GetLE32(slot + 4));
        } else if (slot[0] != kOpen) {
            leftOver_.unknown = true;
        }
    }
    if (!writer || !canWrite) return;

    // Our slot: the first free one we can lock.
    for (int64_t i = 0; i < kMaxSlots; ++i) {
        if (i < slots && bytes[static_cast<size_t>(i * kSlotSize)] != kFree) continue;
        if (!LockSlot(i)) continue;
        uint8_t state = kFree;
        if (pread(fd_, &state, 1, static_cast<off_t>(i * kSlotSize)) == 1 && state != kFree) {
            UnlockSlot(i);  // taken meanwhile and left behind: not ours
            continue;
        }
        slot_ = i;
        SetState(kOpen, 0);
        return;
    }
}

TCdxCleanClose::~TCdxCleanClose() {
    if (fd_ < 0) return;
    if (slot_ >= 0 && !outOfStep_) SetState(kFree, 0);
    ::close(fd_);  // releases every lock of this open
}

bool TCdxCleanClose::LockSlot(int64_t slot) {
    return SetRangeLock(fd_, F_WRLCK, slot * kSlotSize, kSlotSize);
}

void TCdxCleanClose::UnlockSlot(int64_t slot) {
    SetRangeLock(fd_, F_UNLCK, slot * kSlotSize, kSlotSize);
}

void TCdxCleanClose::SetState(uint8_t state, uint32_t recNo) {
    if (fd_ < 0 || slot_ < 0) return;
    uint8_t bytes[kSlotSize] = {state};
    PutLE32(bytes + 4, recNo);
    // One write of eight bytes: never seen half done after a kill.
    WriteAll(fd_, slot_ * kSlotSize, bytes, kSlotSize);
}

void TCdxCleanClose::ForgetLeftOver() {
    for (int64_t slot : deadSlots_) {
        const uint8_t free = kFree;
        WriteAll(fd_, slot * kSlotSize, &free, 1);
        UnlockSlot(slot);
    }
    deadSlots_.clear();
    leftOver_ = TLeftOver{};
}

void TCdxCleanClose::Writing(uint32_t recNo) {
    if (!outOfStep_ && !batch_) SetState(kWriting, recNo);
}

void TCdxCleanClose::Written() {
    if (!outOfStep_ && !batch_) SetState(kOpen, 0);
}

void TCdxCleanClose::BeginBatch() {
    // Any state but open and writing one record reads as "check every tag".
    if (!outOfStep_) SetState(kWritingBatch, 0);
    batch_ = true;
}

void TCdxCleanClose::EndBatch() {
    batch_ = false;
    if (!outOfStep_) SetState(kOpen, 0);
}

void TCdxCleanClose::OutOfStep() {
    outOfStep_ = true;
    const uint8_t state = kOutOfStep;
    if (fd_ >= 0 && slot_ >= 0) WriteAll(fd_, slot_ * kSlotSize, &state, 1);
}

void TCdxCleanClose::Rebuilt() {
    outOfStep_ = false;
    SetState(kOpen, 0);
}
