#pragma once
// FoxPro memo files (".fpt"): a 512-byte header (next free block and block
// size, big-endian) and memos of an 8-byte block header (type, length) and
// the data, padded to whole blocks.

#include "engine/memo/MemoFile.h"

class TFptMemoFile : public TMemoFile {
public:
    explicit TFptMemoFile(std::string fileName) : TMemoFile(TMemoKind::Fpt, std::move(fileName)) {}

    static constexpr int kDefaultBlockSize = 64;
    static constexpr uint32_t kObjectBlock = 2;
    static void CreateEmpty(const std::string& fileName);

protected:
    void ReadHeader() override;
    void WriteNextFree(uint32_t block) override;
    std::string ReadStored(int64_t block, bool object) override;
    uint32_t BlocksFor(size_t length) const override;
    std::string Encode(std::string_view storedData) const override;
};
