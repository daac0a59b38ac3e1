#pragma once
// The table cipher: a position-dependent byte-wise XOR with the table key.
// The same routine enciphers and deciphers; every buffer (one record, the
// descriptor area, one memo's data) is processed on its own, positions
// counting from 0.

#include <cstddef>
#include <string>
#include <string_view>

// In place: byte i becomes byte i XOR ((i AND 0xFF) OR key[i mod key length]).
// An empty key leaves the buffer unchanged.
void DbfCipher(std::string_view key, char* buffer, size_t length);
// Copying form: writes the transformed src to dst (which may equal src).
void DbfCipherCopy(std::string_view key, const char* src, char* dst, size_t length);

// The same cipher for one key and buffers up to a fixed length, precomputed
// as a mask so that applying it is a plain XOR (records are all the same
// length, and scans decipher hundreds of thousands of them).
class TDbfCipherMask {
public:
    TDbfCipherMask() = default;
    TDbfCipherMask(std::string_view key, size_t length);
    bool Empty() const { return mask_.empty(); }
    // dst may equal src. REQUIRES: length <= the length given at construction
    // (an empty mask copies).
    void Apply(const char* src, char* dst, size_t length) const;

private:
    std::string mask_;
};
