/*
 * Lists the file entries of a RAR 4 or RAR 5 archive without unpacking it. The signature is
 * searched for in the file's first megabyte, and the blocks are then walked by each header's size
 * plus its data size. TReader does the bounds-checked reads from the file, and TCursor decodes the
 * fields of one header held in memory. Encryption, split volumes, a bad checksum, a truncated
 * header or more entries than maxHeaders all yield nullopt instead of a partial list.
 */
#include "exchange/RarHeaders.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The two signatures agree in their first six bytes and differ in the seventh, so a match of one
// excludes the other.
constexpr std::array<unsigned char, 7> Rar4Signature = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr std::array<unsigned char, 8> Rar5Signature = {0x52, 0x61, 0x72, 0x21,
                                                        0x1A, 0x07, 0x01, 0x00};
// A self-extracting archive puts a program before the signature.
constexpr size_t SignatureSearchLimit = 1 << 20;
// No header of a sane archive comes near this (RAR 5 allows 2 MB at most).
constexpr uint64_t HeaderSizeLimit = 2 << 20;

// Reads bytes at absolute offsets of the archive file.
class TReader {
public:
    explicit TReader(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        std::error_code ec;
        // The size is taken once at construction; when it cannot be read, the stream is marked
        // failed and Ok() is false.
        size_ = std::filesystem::file_size(path, ec);
        if (ec) in_.setstate(std::ios::failbit);
    }
    bool Ok() const { return static_cast<bool>(in_); }
    uint64_t Size() const { return size_; }
    bool Read(uint64_t offset, void* out, size_t count) {
        // The test is written as count > size_ - offset so it cannot wrap: with size 100, offset
        // 90 and count 20 it refuses, where offset + count could overflow.
        if (offset > size_ || count > size_ - offset) return false;
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
        return static_cast<bool>(in_);
    }
    bool Read(uint64_t offset, std::string& out, size_t count) {
        if (offset > size_ || count > size_ - offset) return false;
        // The string is resized only after the bounds check, so a refused read leaves out
        // untouched.
        out.resize(count);
        return Read(offset, out.data(), count);
    }

private:
    std::ifstream in_;
    uint64_t size_ = 0;
};

// Bounds-checked little-endian reading of one header held in memory.
class TCursor {
public:
    // Only a reference to bytes is kept, so the cursor must not outlive the string it reads.
    TCursor(const std::string& bytes, size_t pos = 0) : bytes_(bytes), pos_(pos) {}
    bool Ok() const { return ok_; }
    size_t Pos() const { return pos_; }
    void Seek(size_t pos) {
        // A seek past the end clamps to the end and marks the cursor failed.
        if (pos > bytes_.size()) ok_ = false;
        pos_ = std::min(pos, bytes_.size());
    }
    uint64_t Fixed(int bytes) {
        uint64_t value = 0;
        // A short buffer yields 0 and marks failure without moving pos, so callers read a run of
        // fields and check Ok() once afterwards.
        if (bytes_.size() - pos_ < static_cast<size_t>(bytes)) {
            ok_ = false;
            return 0;
        }
        // The bytes are read little-endian: the bytes 0x34 0x12 give 0x1234.
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        pos_ += bytes;
        return value;
    }
    // RAR 5 variable-length integer: 7 bits per byte, low bits first.
    uint64_t VarInt() {
        // Worked example: the bytes 0x85 0x01 give 5 | (1 << 7) = 133 and consume two bytes;
        // running out of data or past ten bytes without a clear high bit marks failure.
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= bytes_.size()) break;
            const unsigned char byte = static_cast<unsigned char>(bytes_[pos_++]);
            value |= uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return value;
        }
        ok_ = false;
        return 0;
    }

private:
    const std::string& bytes_;
    size_t pos_;
    bool ok_ = true;
};

// Reads a RAR 5 variable-length integer straight from the file.
bool ReadVarInt(TReader& reader, uint64_t offset, uint64_t& value, size_t& length) {
    // Up to ten bytes, or what remains of the file, are read; length receives the count consumed,
    // and no terminating byte among them means failure.
    unsigned char bytes[10];
    const size_t available = static_cast<size_t>(std::min<uint64_t>(10, reader.Size() - offset));
    if (offset > reader.Size() || !reader.Read(offset, bytes, available)) return false;
    value = 0;
    for (size_t i = 0; i < available; ++i) {
        value |= uint64_t(bytes[i] & 0x7F) << (7 * i);
        if (!(bytes[i] & 0x80)) {
            length = i + 1;
            return true;
        }
    }
    return false;
}

// This is zlib's CRC-32 over the bytes from from to the end of the string.
uint32_t Crc32(const std::string& bytes, size_t from) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + from),
                                       static_cast<uInt>(bytes.size() - from)));
}

// The compiler builtin returns true when a + b wraps, storing the wrapped value in sum.
bool AddOverflows(uint64_t a, uint64_t b, uint64_t& sum) {
    return __builtin_add_overflow(a, b, &sum);
}

std::optional<std::vector<TRarFileHeader>> ReadRar4(TReader& reader, uint64_t pos,
                                                    size_t maxHeaders) {
    constexpr int FileHeader = 0x74, EndOfArchive = 0x7B, ArchiveHeader = 0x73;
    constexpr unsigned LongBlock = 0x8000, LargeFile = 0x100, Directory = 0xE0;
    constexpr unsigned SplitBefore = 0x01, SplitAfter = 0x02, Encrypted = 0x04;
    constexpr unsigned EncryptedHeaders = 0x80;  // in the archive header
    std::vector<TRarFileHeader> headers;
    // Block walking begins right after the signature, wherever the signature was found.
    pos += Rar4Signature.size();
    while (pos < reader.Size()) {
        std::string base;
        // The fixed seven bytes are the checksum, type, flags and header size, decoded in that
        // order below.
        if (!reader.Read(pos, base, 7)) return std::nullopt;
        TCursor head(base);
        head.Fixed(2);
        const int type = static_cast<int>(head.Fixed(1));
        const unsigned flags = static_cast<unsigned>(head.Fixed(2));
        const size_t headSize = static_cast<size_t>(head.Fixed(2));
        // A size below seven cannot cover the base header, and a size of zero could leave pos in
        // place forever.
        if (headSize < 7) return std::nullopt;
        std::string bytes;
        if (!reader.Read(pos, bytes, headSize)) return std::nullopt;
        // The end block is read whole before the loop stops, so a truncated end block still fails.
        if (type == EndOfArchive) break;
        // The header checksum: the low half of the CRC-32 of the header after its
        // own two bytes (the file header's is checked; older block kinds differ).
        if (type == FileHeader && (Crc32(bytes, 2) & 0xFFFF) != TCursor(bytes).Fixed(2))
            return std::nullopt;
        // Headers that are themselves encrypted cannot be parsed, so such an archive gives no
        // list.
        if (type == ArchiveHeader && (flags & EncryptedHeaders)) return std::nullopt;
        TCursor cur(bytes, 7);
        // Blocks with LongBlock carry a four-byte data size after the base header, and the walk
        // skips that much data.
        uint64_t dataSize = (flags & LongBlock) ? cur.Fixed(4) : 0;
        if (type == FileHeader) {
            // A file block without a data size, or one split across volumes or encrypted, rejects
            // the whole archive.
            if (!(flags & LongBlock)) return std::nullopt;
            if (flags & (SplitBefore | SplitAfter | Encrypted)) return std::nullopt;
            TRarFileHeader file;
            uint64_t unpacked = cur.Fixed(4);
            cur.Fixed(1);  // host system
            file.crc = static_cast<uint32_t>(cur.Fixed(4));
            file.hasCrc = true;
            cur.Fixed(4);  // time
            cur.Fixed(1);  // version needed
            file.stored = cur.Fixed(1) == 0x30;
            cur.Fixed(2);  // name size
            cur.Fixed(4);  // attributes
            if (flags & LargeFile) {
                // With LargeFile the high halves follow: a low half of 0x10 and a high half of 1
                // give 0x100000010.
                dataSize |= cur.Fixed(4) << 32;
                unpacked |= cur.Fixed(4) << 32;
            }
            if (!cur.Ok()) return std::nullopt;
            file.unpackedSize = unpacked;
            file.directory = (flags & Directory) == Directory;
            // The count is checked before each push, so hitting the limit gives nullopt rather
            // than a truncated list.
            if (headers.size() >= maxHeaders) return std::nullopt;
            headers.push_back(file);
        }
        if (!cur.Ok()) return std::nullopt;
        uint64_t next;
        // next = pos + headSize + dataSize; either addition wrapping ends the walk with nullopt.
        if (AddOverflows(pos, headSize, next) || AddOverflows(next, dataSize, next))
            return std::nullopt;
        pos = next;
    }
    return headers;
}

std::optional<std::vector<TRarFileHeader>> ReadRar5(TReader& reader, uint64_t pos,
                                                    size_t maxHeaders) {
    constexpr uint64_t FileHeader = 2, EncryptionHeader = 4, EndOfArchive = 5;
    constexpr uint64_t HasExtra = 0x01, HasData = 0x02, SplitBefore = 0x08, SplitAfter = 0x10;
    constexpr uint64_t FileDirectory = 0x01, FileTime = 0x02, FileCrc = 0x04, UnknownSize = 0x08;
    std::vector<TRarFileHeader> headers;
    pos += Rar5Signature.size();
    while (pos < reader.Size()) {
        uint64_t headSize = 0;
        size_t sizeLength = 0;
        // The header starts with a four-byte CRC, then the size as a varint; the size counts only
        // the bytes after the size field.
        if (!ReadVarInt(reader, pos + 4, headSize, sizeLength)) return std::nullopt;
        if (headSize == 0 || headSize > HeaderSizeLimit) return std::nullopt;
        std::string bytes;
        // The whole header is read: headSize 40 with a one-byte size field reads 45 bytes.
        if (!reader.Read(pos, bytes, 4 + sizeLength + static_cast<size_t>(headSize)))
            return std::nullopt;
        // The CRC covers everything after its own four bytes and is compared with the stored
        // little-endian value.
        if (Crc32(bytes, 4) != TCursor(bytes).Fixed(4)) return std::nullopt;
        TCursor cur(bytes, 4 + sizeLength);
        const uint64_t type = cur.VarInt();
        const uint64_t flags = cur.VarInt();
        // The extra area's size is read and discarded; the area lies inside headSize, so it is
        // skipped with the header.
        if (flags & HasExtra) cur.VarInt();
        const uint64_t dataSize = (flags & HasData) ? cur.VarInt() : 0;
        if (!cur.Ok()) return std::nullopt;
        // After an encryption header the remaining headers cannot be read in plain, so no list is
        // returned.
        if (type == EncryptionHeader) return std::nullopt;
        if (type == EndOfArchive) break;
        if (type == FileHeader) {
            if (flags & (SplitBefore | SplitAfter)) return std::nullopt;
            TRarFileHeader file;
            const uint64_t fileFlags = cur.VarInt();
            file.unpackedSize = cur.VarInt();
            cur.VarInt();  // attributes
            // The optional four-byte time is skipped so the CRC and the compression field line up.
            if (fileFlags & FileTime) cur.Fixed(4);
            if (fileFlags & FileCrc) {
                file.crc = static_cast<uint32_t>(cur.Fixed(4));
                file.hasCrc = true;
            }
            const uint64_t compression = cur.VarInt();
            if (!cur.Ok()) return std::nullopt;
            // The method sits in bits 7 to 9: a compression value of 0x80 gives method 1 and is
            // not stored, and 0 is stored.
            file.stored = ((compression >> 7) & 7) == 0;
            file.directory = (fileFlags & FileDirectory) != 0;
            // When UnknownSize is set, unpackedSize is kept but flagged as not to be relied on.
            file.sizeKnown = !(fileFlags & UnknownSize);
            if (headers.size() >= maxHeaders) return std::nullopt;
            headers.push_back(file);
        }
        uint64_t next;
        // The step uses the full header read (CRC, size field and header) plus the data size.
        if (AddOverflows(pos, bytes.size(), next) || AddOverflows(next, dataSize, next))
            return std::nullopt;
        pos = next;
    }
    return headers;
}

}  // namespace

std::optional<std::vector<TRarFileHeader>> ReadRarFileHeaders(const std::filesystem::path& archive,
                                                              size_t maxHeaders) {
    TReader reader(archive);
    if (!reader.Ok()) return std::nullopt;
    std::string start;
    // The search covers only the first megabyte, or the whole file when it is smaller.
    const size_t searched =
        static_cast<size_t>(std::min<uint64_t>(reader.Size(), SignatureSearchLimit));
    if (!reader.Read(0, start, searched)) return std::nullopt;
    // The first signature found decides the format, and its parse result is returned as is; no
    // later match is tried even when that parse fails.
    for (size_t pos = 0; pos + Rar4Signature.size() <= start.size(); ++pos) {
        const unsigned char* at = reinterpret_cast<const unsigned char*>(start.data() + pos);
        if (std::memcmp(at, Rar4Signature.data(), Rar4Signature.size()) == 0)
            return ReadRar4(reader, pos, maxHeaders);
        if (pos + Rar5Signature.size() <= start.size() &&
            std::memcmp(at, Rar5Signature.data(), Rar5Signature.size()) == 0)
            return ReadRar5(reader, pos, maxHeaders);
    }
    return std::nullopt;
}
