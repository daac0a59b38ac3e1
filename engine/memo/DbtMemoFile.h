#pragma once
// dBase memo files (".dbt"). dBase III: 512-byte blocks, the data ended by
// 0x1A 0x1A, next free block little-endian at offset 0. dBase IV: the block
// size at offset 20 of the header and an 8-byte block header (FF FF 08 00 and
// the length including those 8 bytes, little-endian) before the data. A
// dBase III table may come with a dBase IV memo file; its blocks are read as
// dBase IV blocks.

#include "engine/memo/MemoFile.h"

class TDbtMemoFile : public TMemoFile {
public:
    // REQUIRES: kind is Dbt3 or Dbt4.
    TDbtMemoFile(TMemoKind kind, std::string fileName) : TMemoFile(kind, std::move(fileName)) {}

    static void CreateEmpty(TMemoKind kind, const std::string& fileName,
                            std::string_view tableName);

protected:
    void ReadHeader() override;
    void WriteNextFree(uint32_t block) override;
    std::string ReadStored(int64_t block, bool object) override;
    uint32_t BlocksFor(size_t length) const override;
    std::string Encode(std::string_view storedData) const override;

private:
    bool Dbase4() const { return Kind() == TMemoKind::Dbt4; }
    std::string ReadDbase4Block(int64_t offset, int64_t size);
};
