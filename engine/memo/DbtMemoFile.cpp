#include "engine/memo/DbtMemoFile.h"

#include <algorithm>
#include <cstring>

#include "engine/base/ByteOrder.h"

namespace {
constexpr int kDbtBlockSize = 512;
constexpr uint8_t kDbase4BlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};
}  // namespace

void TDbtMemoFile::CreateEmpty(TMemoKind kind, const std::string& fileName,
                               std::string_view tableName) {
    std::string header(kHeaderSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(header.data());
    PutLE32(p, 1);
    if (kind == TMemoKind::Dbt4) {
        std::memcpy(p + 8, tableName.data(), std::min<size_t>(tableName.size(), 8));
        PutLE16(p + 20, kDbtBlockSize);
    } else {
        p[16] = 0x03;
    }
    TDiskFile file(fileName);
    file.Create();
    file.WriteAt(0, header.data(), header.size());
    file.Close();
}

void TDbtMemoFile::ReadHeader() {
    uint8_t header[24] = {};
    file_.ReadExactAt(0, header, 4);
    blockSize_ = kDbtBlockSize;
    file_.ReadAt(0, header, sizeof header);
    const int size = GetLE16(header + 20);
    if (Dbase4()) {
        if (size != 0) blockSize_ = size;
    } else if (header[16] == 0 && size != 0 && size % 512 == 0) {
        // A dBase IV header (no dBase III version byte 0x03, a block size)
        // beside a table marked as dBase III.
        blockSize_ = size;
    }
}

void TDbtMemoFile::WriteNextFree(uint32_t block) {
    uint8_t p[4];
    PutLE32(p, block);
    file_.WriteAt(0, p, 4);
}

// A dBase IV block: the mark, the length including the 8-byte block header,
// then exactly that much data, whatever follows it in the block.
std::string TDbtMemoFile::ReadDbase4Block(int64_t offset, int64_t size) {
    if (offset > size - 8) Bad();
    uint8_t head[8];
    file_.ReadExactAt(offset, head, 8);
    const uint32_t length = GetLE32(head + 4);
    if (std::memcmp(head, kDbase4BlockMark, 4) != 0 || length < 8 ||
        length - 8 > size - offset - 8)
        Bad();
    std::string data(length - 8, '\0');
    file_.ReadExactAt(offset + 8, data.data(), data.size());
    return data;
}

std::string TDbtMemoFile::ReadStored(int64_t block, bool /*object*/) {
    const int64_t offset = block * blockSize_;
    const int64_t size = FileSize();
    if (offset >= size) Bad();
    if (Dbase4()) return ReadDbase4Block(offset, size);
    // dBase III: the data runs to the first 0x1A (or the end of the file).
    // Tables marked as dBase III may come with a memo file written by dBase
    // IV: a block that begins with its mark is read by its stored length.
    std::string data;
    char chunk[kDbtBlockSize];
    for (int64_t pos = offset; pos < size; pos += kDbtBlockSize) {
        const size_t got = file_.ReadAt(pos, chunk, sizeof chunk);
        if (pos == offset && got >= 4 && std::memcmp(chunk, kDbase4BlockMark, 4) == 0)
            return ReadDbase4Block(offset, size);
        const char* end = static_cast<const char*>(std::memchr(chunk, 0x1A, got));
        if (end != nullptr) {
            data.append(chunk, static_cast<size_t>(end - chunk));
            return data;
        }
        data.append(chunk, got);
        if (got < sizeof chunk) break;
    }
    return data;
}

uint32_t TDbtMemoFile::BlocksFor(size_t length) const {
    const size_t overhead = Dbase4() ? 8 : 2;
    return static_cast<uint32_t>((overhead + length + blockSize_ - 1) / blockSize_);
}

std::string TDbtMemoFile::Encode(std::string_view storedData) const {
    std::string out(static_cast<size_t>(BlocksFor(storedData.size())) * blockSize_, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    if (Dbase4()) {
        std::memcpy(p, kDbase4BlockMark, 4);
        PutLE32(p + 4, static_cast<uint32_t>(storedData.size() + 8));
        out.replace(8, storedData.size(), storedData);
    } else {
        out.replace(0, storedData.size(), storedData);
        out[storedData.size()] = 0x1A;
        out[storedData.size() + 1] = 0x1A;
    }
    return out;
}
