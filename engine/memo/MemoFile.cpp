#include "engine/memo/MemoFile.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/file/DbfCipher.h"
#include "engine/memo/DbtMemoFile.h"
#include "engine/base/Exception.h"
#include "engine/memo/FptMemoFile.h"
#include "engine/base/MessageFormat.h"

std::unique_ptr<TMemoFile> TMemoFile::Make(TMemoKind kind, std::string fileName) {
    if (kind == TMemoKind::Fpt) return std::make_unique<TFptMemoFile>(std::move(fileName));
    return std::make_unique<TDbtMemoFile>(kind, std::move(fileName));
}

void TMemoFile::CreateEmpty(TMemoKind kind, const std::string& fileName,
                            std::string_view tableName) {
    if (kind == TMemoKind::Fpt) {
        TFptMemoFile::CreateEmpty(fileName);
    } else {
        TDbtMemoFile::CreateEmpty(kind, fileName, tableName);
    }
}

void TMemoFile::Open(bool shared, bool readWrite, TLockProtocol protocol) {
    file_.Open(shared, readWrite);
    protocol_ = protocol;
    try {
        ReadHeader();
    } catch (...) {
        file_.Close();
        throw;
    }
}

void TMemoFile::Bad() const {
    throw EDbfError(FormatMessage("Memo record is bad in %s", file_.FileName().c_str()));
}

std::string TMemoFile::Read(int64_t block, bool object) {
    if (block <= 0) return {};
    if (blockSize_ <= 0 || block < FirstDataBlock()) Bad();
    std::string data = ReadStored(block, object);
    DbfCipher(readKey_, data.data(), data.size());
    return data;
}

int64_t TMemoFile::Write(int64_t oldBlock, std::string_view data) {
    if (data.empty()) return 0;
    if (blockSize_ <= 0) Bad();
    if (data.size() > 0xFFFFFFF0u) Bad();

    const TLockRegion region = MemoLockRegion(protocol_);
    bool locked = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (file_.Lock(region.offset, region.length)) {
            locked = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!locked) {
        throw EDbfError(FormatMessage("Can not Lock file %s", file_.FileName().c_str()));
    }
    struct Unlocker {
        TDiskFile& file;
        ~Unlocker() {
            try {
                file.Unlock();
            } catch (...) {
            }
        }
    } unlocker{file_};

    // Another program may have allocated since the header was read.
    ReadHeader();
    if (blockSize_ <= 0) Bad();
    const uint32_t needed = BlocksFor(data.size());
    // New space starts at the next free block, which in every sound file is
    // the block at the end of the file. The end is taken from the file size
    // rather than the header's pointer: a damaged pointer (into existing
    // memos, or far past the end) must neither overwrite memos nor grow a
    // huge file.
    const int64_t endBlock64 = (FileSize() + blockSize_ - 1) / blockSize_;
    if (endBlock64 > 0xFFFFFFFFLL) Bad();
    const uint32_t endBlock =
        std::max<uint32_t>(static_cast<uint32_t>(endBlock64), FirstDataBlock());
    const uint32_t nextFree = endBlock;

    // Reuse the old memo's blocks when they hold the new data. A pointer into
    // the header or past the allocated area is never written over.
    int64_t block = 0;
    if (oldBlock >= FirstDataBlock() && oldBlock < nextFree) {
        try {
            const std::string old = ReadStored(oldBlock, false);
            if (BlocksFor(old.size()) >= needed) block = oldBlock;
        } catch (const EDbfError&) {
            // Not a memo: allocate new space instead.
        }
    }

    std::string stored(data);
    DbfCipher(writeKey_, stored.data(), stored.size());
    const std::string encoded = Encode(stored);
    if (block == 0) {
        if (static_cast<uint64_t>(nextFree) + needed > 0xFFFFFFFFu) Bad();
        block = nextFree;
        file_.WriteAt(block * blockSize_, encoded.data(), encoded.size());
        WriteNextFree(nextFree + needed);
    } else {
        file_.WriteAt(block * blockSize_, encoded.data(), encoded.size());
    }
    return block;
}

void TMemoFile::Zap() {
    ReadHeader();
    if (blockSize_ <= 0) Bad();
    WriteNextFree(FirstDataBlock());
    file_.Truncate(kHeaderSize);
}
