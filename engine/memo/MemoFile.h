#pragma once
// A memo file beside a table: variable-length data kept in fixed-size blocks,
// found through the first block number that the record's memo field holds.
// This base class holds what all formats share (opening, the lock around a
// write, the allocation and reuse rule, the cipher); the formats (FPT, dBase
// III and dBase IV DBT) supply the block layout.
//
// Allocation: a memo is rewritten in place when its old blocks can hold the
// new data, otherwise it goes to the next free block and the file's next-free
// pointer advances; the space of a replaced memo is never reclaimed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/file/DiskFile.h"
#include "engine/file/LockProtocol.h"

enum class TMemoKind { Fpt, Dbt3, Dbt4 };

class TMemoFile {
public:
    // The object for a memo file of the given kind; nothing is opened yet.
    static std::unique_ptr<TMemoFile> Make(TMemoKind kind, std::string fileName);
    // Writes an empty memo file (a new file or replacing one): the FPT header
    // with next free block 8 and block size 64, or a DBT header with next free
    // block 1 and block size 512. tableName goes into the dBase IV header.
    static void CreateEmpty(TMemoKind kind, const std::string& fileName,
                            std::string_view tableName);

    virtual ~TMemoFile() = default;
    TMemoFile(const TMemoFile&) = delete;
    TMemoFile& operator=(const TMemoFile&) = delete;

    // "File %s could not be found" when missing; reads the header.
    void Open(bool shared, bool readWrite, TLockProtocol protocol);
    void Close() { file_.Close(); }
    const std::string& FileName() const { return file_.FileName(); }
    TMemoKind Kind() const { return kind_; }

    // The read key deciphers, the write key enciphers (they differ only while
    // a table's key is being changed).
    void SetKeys(std::string readKey, std::string writeKey) {
        readKey_ = std::move(readKey);
        writeKey_ = std::move(writeKey);
    }

    // The data of the memo starting at block (deciphered); empty for block 0.
    // "Memo record is bad in %s" for a block that is not a memo or does not
    // lie in the file. With object set (general fields) a FoxPro block of
    // type 2, an embedded object, is a memo too.
    std::string Read(int64_t block, bool object = false);
    // Stores data, reusing oldBlock's space when it is large enough, and
    // returns the first block (0 for empty data, which stores nothing).
    // In shared mode the memo lock is taken, with 100 tries 50 ms apart:
    // "Can not Lock file %s" when they all fail.
    int64_t Write(int64_t oldBlock, std::string_view data);
    // Empties the memo file: header reset, file cut to 512 bytes.
    void Zap();
    void Flush() { file_.Flush(); }

    int BlockSize() const { return blockSize_; }

protected:
    TMemoFile(TMemoKind kind, std::string fileName) : file_(std::move(fileName)), kind_(kind) {}

    // Reads the header into blockSize_ (and what else the format keeps).
    virtual void ReadHeader() = 0;
    virtual void WriteNextFree(uint32_t block) = 0;
    // The first block after the 512-byte header.
    uint32_t FirstDataBlock() const {
        return static_cast<uint32_t>((kHeaderSize + blockSize_ - 1) / blockSize_);
    }
    // The memo's stored data (still enciphered) at a block that lies after the
    // header; raises "Memo record is bad in %s" when it is no memo.
    virtual std::string ReadStored(int64_t block, bool object) = 0;
    // Blocks needed for data of this length.
    virtual uint32_t BlocksFor(size_t length) const = 0;
    // The bytes written for a memo: block header, data, end marks, padding to
    // whole blocks.
    virtual std::string Encode(std::string_view storedData) const = 0;

    [[noreturn]] void Bad() const;
    int64_t FileSize() const { return file_.Size(); }

    TDiskFile file_;
    int blockSize_ = 0;
    static constexpr int64_t kHeaderSize = 512;

private:
    TMemoKind kind_;
    TLockProtocol protocol_ = TLockProtocol::Default;
    std::string readKey_;
    std::string writeKey_;
};
