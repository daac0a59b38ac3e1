/*
 * Converts between a field's 32-byte descriptor and TDbfField, and marks which fields use the
 * binary encodings for a given table version. C fields spread their width over bytes 16 and 17, so
 * a width of 300 is stored as 44 and 1 and has no decimals byte. Other types keep width and
 * decimals in one byte each.
 */
#include "engine/table/DbfField.h"

#include <algorithm>
#include <cstring>

#include "engine/table/DbfHeader.h"

void TDbfField::EncodeDescriptor(char* dst) const {
    std::memset(dst, 0, kDescriptorSize);
    std::memcpy(dst, name.data(), std::min(name.size(), kMaxNameLength));
    dst[11] = type;
    auto* p = reinterpret_cast<unsigned char*>(dst);
    if (type == 'C') {
        p[16] = static_cast<unsigned char>(width % 256);
        p[17] = static_cast<unsigned char>(width / 256);
    } else {
        p[16] = static_cast<unsigned char>(width);
        p[17] = static_cast<unsigned char>(decimals);
    }
}

bool TDbfField::DecodeDescriptor(std::string_view src, TDbfField& out) {
    if (src.size() < kDescriptorSize) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(src.data());
    size_t nameLength = 0;
    while (nameLength < 11 && p[nameLength] != 0) ++nameLength;
    out.name.assign(src.data(), nameLength);
    out.type = static_cast<char>(p[11]);
    if (out.type == 'C') {
        out.width = p[16] + 256 * p[17];
        out.decimals = 0;
    } else {
        out.width = p[16];
        out.decimals = p[17];
    }
    out.binary = false;
    // Byte 18 is the Visual FoxPro field flag byte. nullBit is reset here and is left for the code
    // that lays out the record.
    out.flags = p[18];
    out.nullBit = -1;
    return true;
}

void TDbfField::SetVersion(uint8_t version) {
    binary = false;
    if (!IsVisualFoxVersion(version)) return;
    switch (type) {
        case 'I':
        case 'M':
        case 'G':
            binary = width == 4;
            break;
        case 'B':
        case 'T':
        case 'Y':
            binary = width == 8;
            break;
        default:
            break;
    }
}
