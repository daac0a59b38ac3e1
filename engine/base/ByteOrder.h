/*
 * Reads and writes unsigned 16-, 32- and 64-bit values at arbitrary byte pointers by shifting
 * single bytes, so results depend on neither the host's byte order nor alignment. The char
 * overloads only reinterpret the pointer and forward; only the little-endian side has 64-bit
 * forms.
 */
#pragma once
// Fixed-width integers in the byte orders of the engine's files: table and
// DBT headers are little-endian, FPT memo headers big-endian.

#include <cstdint>

inline uint16_t GetLE16(const uint8_t* p) {
    // The bytes promote to int and the result is narrowed: 34 12 gives 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetLE32(const uint8_t* p) {
    // Each byte is widened to uint32_t before shifting, so a top byte of 0x80 or more does not
    // overflow int when shifted by 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t GetLE64(const uint8_t* p) {
    // The low half comes from p and the high half from p + 4.
    return static_cast<uint64_t>(GetLE32(p)) | (static_cast<uint64_t>(GetLE32(p + 4)) << 32);
}
inline void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLE64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint16_t GetBE16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t GetBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void PutBE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
    // Step 0 writes bits 24–31 first: 0x12345678 is stored as 12 34 56 78.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The same over the char buffers of index blocks and records.
inline uint16_t GetLE16(const char* p) {
    // char may be signed; reading through uint8_t yields 0–255, so a char holding -1 reads as 0xFF
    // rather than sign-extending into the upper bits.
    return GetLE16(reinterpret_cast<const uint8_t*>(p));
}
inline uint32_t GetLE32(const char* p) {
    return GetLE32(reinterpret_cast<const uint8_t*>(p));
}
inline uint32_t GetBE32(const char* p) {
    return GetBE32(reinterpret_cast<const uint8_t*>(p));
}
inline void PutLE16(char* p, uint16_t v) {
    PutLE16(reinterpret_cast<uint8_t*>(p), v);
}
inline void PutLE32(char* p, uint32_t v) {
    PutLE32(reinterpret_cast<uint8_t*>(p), v);
}
inline void PutBE32(char* p, uint32_t v) {
    PutBE32(reinterpret_cast<uint8_t*>(p), v);
}
