/*
 * Implements the FoxPro memo layout behind the base class's Read, Write and Zap. CreateEmpty
 * writes a header whose next-free pointer is the first block after the 512-byte header (512 / 64 =
 * 8). ReadHeader takes the block size from offset 6 of that header. ReadStored and Encode read and
 * write the 8-byte big-endian head (type, then length) in front of the data. BlocksFor counts that
 * head: 100 bytes in 64-byte blocks need (8 + 100 + 63) / 64 = 2 blocks.
 */
#include "engine/memo/FptMemoFile.h"

#include "engine/base/ByteOrder.h"

void TFptMemoFile::CreateEmpty(const std::string& fileName) {
    std::string header(kHeaderSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(header.data());
    PutBE32(p, static_cast<uint32_t>(kHeaderSize / kDefaultBlockSize));
    PutBE16(p + 6, kDefaultBlockSize);
    TDiskFile file(fileName);
    file.Create();
    file.WriteAt(0, header.data(), header.size());
    file.Close();
}

void TFptMemoFile::ReadHeader() {
    uint8_t header[32];
    file_.ReadExactAt(0, header, 8);
    blockSize_ = GetBE16(header + 6);
}

void TFptMemoFile::WriteNextFree(uint32_t block) {
    uint8_t p[4];
    PutBE32(p, block);
    file_.WriteAt(0, p, 4);
}

std::string TFptMemoFile::ReadStored(int64_t block, bool object) {
    const int64_t offset = block * blockSize_;
    const int64_t size = FileSize();
    // The whole 8-byte head must lie inside the file before it is read.
    if (offset > size - 8) Bad();
    uint8_t head[8];
    file_.ReadExactAt(offset, head, 8);
    const uint32_t type = GetBE32(head);
    const uint32_t length = GetBE32(head + 4);
    // 0 picture, 1 text; 2 an embedded (OLE) object of a general field.
    if (type != 0 && type != 1 && !(object && type == kObjectBlock)) Bad();
    // The stated length must fit in what follows the head, so a damaged length cannot read past
    // the end.
    if (length > size - offset - 8) Bad();
    std::string data(length, '\0');
    file_.ReadExactAt(offset + 8, data.data(), length);
    return data;
}

uint32_t TFptMemoFile::BlocksFor(size_t length) const {
    return static_cast<uint32_t>((8 + length + blockSize_ - 1) / blockSize_);
}

std::string TFptMemoFile::Encode(std::string_view storedData) const {
    std::string out(static_cast<size_t>(BlocksFor(storedData.size())) * blockSize_, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    // Every memo is written as type 1, text, whatever the data holds.
    PutBE32(p, 1);
    PutBE32(p + 4, static_cast<uint32_t>(storedData.size()));
    out.replace(8, storedData.size(), storedData);
    return out;
}
