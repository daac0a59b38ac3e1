#pragma once
// Upper and lower case of stored text as 256-byte maps. For tables that
// store OEM text the map goes through Windows-1251: to ANSI, change case,
// back to OEM, so Cyrillic letters change case in either storage.

#include <cstring>
#include <string_view>

const unsigned char* ExpUpperMap(bool oem);
const unsigned char* ExpLowerMap(bool oem);

// OEM bytes to Windows-1251 (the identity map when oem is false).
const unsigned char* ExpToAnsiMap(bool oem);

// The length of text without its trailing blanks (0x20 only), found eight
// bytes at a time: field values are mostly blank padding.
size_t ExpUnpaddedLength(std::string_view text);

// Writes the mapped bytes of text to out (text.size() bytes). Blank padding
// is copied, not mapped, when the map keeps blanks.
inline void ExpMapText(const unsigned char* map, std::string_view text, char* out) {
    size_t n = text.size();
    if (map[static_cast<unsigned char>(' ')] == ' ') {
        n = ExpUnpaddedLength(text);
        std::memset(out + n, ' ', text.size() - n);
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(map[static_cast<unsigned char>(text[i])]);
}
