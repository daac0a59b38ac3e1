/*
 * Implements the XOR table cipher, either byte by byte from the key or through a precomputed mask
 * that holds the cipher applied to zero bytes.
 */
#include "engine/file/DbfCipher.h"

#include <cstring>

void DbfCipherCopy(std::string_view key, const char* src, char* dst, size_t length) {
    if (key.empty()) {
        if (dst != src) std::memmove(dst, src, length);
        return;
    }
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const size_t keyLength = key.size();
    size_t ki = 0;
    for (size_t i = 0; i < length; ++i) {
        // Position and key index advance together but wrap separately: with a 3-byte key, byte 4
        // uses position 4 and key[1].
        const unsigned char mask = static_cast<unsigned char>((i & 0xFF) | k[ki]);
        dst[i] = static_cast<char>(static_cast<unsigned char>(src[i]) ^ mask);
        if (++ki == keyLength) ki = 0;
    }
}

void DbfCipher(std::string_view key, char* buffer, size_t length) {
    DbfCipherCopy(key, buffer, buffer, length);
}

TDbfCipherMask::TDbfCipherMask(std::string_view key, size_t length) {
    if (key.empty()) return;
    // Enciphering zero bytes yields the mask itself, since x XOR 0 is x, so XOR with the mask
    // later gives the same result as DbfCipher.
    mask_.assign(length, '\0');
    DbfCipher(key, mask_.data(), length);
}

void TDbfCipherMask::Apply(const char* src, char* dst, size_t length) const {
    // An empty key leaves an empty mask, and Apply then only copies.
    if (mask_.empty()) {
        if (dst != src) std::memmove(dst, src, length);
        return;
    }
    const char* m = mask_.data();
    for (size_t i = 0; i < length; ++i) dst[i] = static_cast<char>(src[i] ^ m[i]);
}
