#pragma once
// The table cipher: a position-dependent byte-wise XOR with the table key.
// The same routine enciphers and deciphers; every buffer (one record, the
// descriptor area, one memo's data) is processed on its own, positions
// counting from 0.

#include <cstddef>
#include <string_view>

// In place: byte i becomes byte i XOR ((i AND 0xFF) OR key[i mod key length]).
// An empty key leaves the buffer unchanged.
void DbfCipher(std::string_view key, char* buffer, size_t length);
// Copying form: writes the transformed src to dst (which may equal src).
void DbfCipherCopy(std::string_view key, const char* src, char* dst, size_t length);
