/*
 * Copies each header field to or from its fixed offset in the 32-byte stored header and checks the
 * version byte against a fixed list. Integers go through PutLE/GetLE, so the stored order does not
 * depend on the host. The reserved bytes are kept, so a decode followed by an encode returns them
 * unchanged.
 */
#include "engine/table/DbfHeader.h"

#include "engine/base/ByteOrder.h"

void TDbfHeader::EncodeTo(char* dst) const {
    auto* p = reinterpret_cast<uint8_t*>(dst);
    p[0] = version;
    p[1] = year;
    p[2] = month;
    p[3] = day;
    PutLE32(p + 4, recordCount);
    PutLE16(p + 8, headerLength);
    PutLE16(p + 10, recordLength);
    for (int i = 0; i < 3; ++i) p[12 + i] = reserved12[i];
    p[15] = encrypted;
    PutLE32(p + 16, changeStamp);
    PutLE32(p + 20, static_cast<uint32_t>(userId));
    for (int i = 0; i < 4; ++i) p[24 + i] = reserved24[i];
    p[28] = flags;
    p[29] = language;
    p[30] = reserved30[0];
    p[31] = reserved30[1];
}

// The length is checked before any byte is read. The header is built in a local and assigned to
// out in one step.
bool TDbfHeader::DecodeFrom(std::string_view src, TDbfHeader& out) {
    if (src.size() < kSize) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(src.data());
    TDbfHeader h;
    h.version = p[0];
    h.year = p[1];
    h.month = p[2];
    h.day = p[3];
    h.recordCount = GetLE32(p + 4);
    h.headerLength = GetLE16(p + 8);
    h.recordLength = GetLE16(p + 10);
    for (int i = 0; i < 3; ++i) h.reserved12[i] = p[12 + i];
    h.encrypted = p[15];
    h.changeStamp = GetLE32(p + 16);
    // Stored as an unsigned 32-bit value and cast back, so negative ids survive the round trip.
    h.userId = static_cast<int32_t>(GetLE32(p + 20));
    for (int i = 0; i < 4; ++i) h.reserved24[i] = p[24 + i];
    h.flags = p[28];
    h.language = p[29];
    h.reserved30 = {p[30], p[31]};
    out = h;
    return true;
}

// Open refuses any byte not listed here.
bool IsAcceptedDbfVersion(uint8_t version) {
    switch (version) {
        case 0x03:
        case 0x04:
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x83:
        case 0x8B:
        case 0xF5:
            return true;
        default:
            return false;
    }
}
