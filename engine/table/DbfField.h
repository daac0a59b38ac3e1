#pragma once
// One field of a table: the 32-byte descriptor as stored, plus what the engine
// derives at open (position in the record, 1-based ordinal, and whether the
// field uses one of the binary encodings of Visual FoxPro tables).

#include <cstdint>
#include <string>
#include <string_view>

struct TDbfField {
    static constexpr size_t kDescriptorSize = 32;
    static constexpr size_t kMaxNameLength = 10;  // written; up to 11 bytes are read

    std::string name;     // stored bytes up to the first zero byte
    char type = 'C';      // type letter as stored
    int width = 0;        // C fields: byte 16 + 256 x byte 17
    int decimals = 0;     // 0 for C fields, whose decimal byte is the width's high byte
    int position = 0;     // offset of the field in the record; the deletion flag is at 0
    int ordinal = 0;      // 1-based, in descriptor order
    bool binary = false;  // I, B (double), T, Y, M and G of a version 0x30 table
    uint8_t flags = 0;    // descriptor byte 18 of Visual FoxPro tables (kFieldNullable...)
    int nullBit = -1;     // nullable fields: the bit in the null-flags field; else -1
    std::string longName;  // tables of a database container: the name it keeps, else ""

    static constexpr uint8_t kFieldSystem = 0x01;    // hidden system field (_NullFlags)
    static constexpr uint8_t kFieldNullable = 0x02;  // may hold null
    static constexpr uint8_t kFieldBinary = 0x04;

    // Writes the 32-byte descriptor as the table builders create it: name
    // zero-padded, displacement 0, reserved bytes 0.
    void EncodeDescriptor(char* dst) const;
    // Reads name, type, width and decimals of one descriptor. False when src
    // holds fewer than kDescriptorSize bytes.
    static bool DecodeDescriptor(std::string_view src, TDbfField& out);

    // Marks the binary encodings for a table of the given version byte.
    void SetVersion(uint8_t version);
};
