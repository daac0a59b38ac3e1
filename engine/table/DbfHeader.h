#pragma once
// The 32-byte header at the start of every table file, as a plain value with
// an encode into and a bounds-checked decode from the stored bytes (integers
// little-endian). Bytes the engine does not interpret are carried through
// unchanged so that a header read and written again keeps them.

#include <array>
#include <cstdint>
#include <string_view>

struct TDbfHeader {
    static constexpr size_t kSize = 32;

    uint8_t version = 0x03;
    uint8_t year = 0;  // year modulo 100
    uint8_t month = 0;
    uint8_t day = 0;
    uint32_t recordCount = 0;  // as written; readers take the count from the file size
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    std::array<uint8_t, 3> reserved12{};
    uint8_t encrypted = 0;     // non-zero: records and descriptors are enciphered
    uint32_t changeStamp = 0;  // record-change stamp of the last writer
    int32_t userId = 0;
    std::array<uint8_t, 4> reserved24{};
    uint8_t flags = 0;  // bit 0 structural index, bit 1 memo file, bit 2 database container
    uint8_t language = 0;
    std::array<uint8_t, 2> reserved30{};

    // Writes exactly kSize bytes to dst.
    void EncodeTo(char* dst) const;
    // False when src holds fewer than kSize bytes; out is then unchanged.
    static bool DecodeFrom(std::string_view src, TDbfHeader& out);
};

// The version bytes a table may carry; any other is refused at open.
bool IsAcceptedDbfVersion(uint8_t version);
// Visual FoxPro tables: a 263-byte backlink area after the terminator and
// binary encodings for the I, B, T, Y, M and G types. 0x31 marks a table with
// auto-increment fields, 0x32 one of Visual FoxPro 9 (variable-length types);
// both share the 0x30 layout.
constexpr uint8_t kVisualFoxVersion = 0x30;
constexpr uint8_t kVisualFoxAutoIncVersion = 0x31;
constexpr uint8_t kVisualFox9Version = 0x32;
inline bool IsVisualFoxVersion(uint8_t version) {
    return version >= kVisualFoxVersion && version <= kVisualFox9Version;
}
// A dBase 7 table carries the dBase IV version byte 0x04 but a 68-byte header
// and 48-byte field descriptors; the engine refuses that layout.
constexpr uint8_t kDbase4Version = 0x04;
constexpr int kBacklinkSize = 263;
// Table flag bits (header byte 28) the engine keeps.
constexpr uint8_t kFlagStructuralIndex = 0x01;
constexpr uint8_t kFlagMemo = 0x02;
constexpr uint8_t kFlagDatabase = 0x04;
