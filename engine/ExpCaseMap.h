#pragma once
// Upper and lower case of stored text as 256-byte maps. For tables that
// store OEM text the map goes through Windows-1251: to ANSI, change case,
// back to OEM, so Cyrillic letters change case in either storage.

#include <string_view>

const unsigned char* ExpUpperMap(bool oem);
const unsigned char* ExpLowerMap(bool oem);

// OEM bytes to Windows-1251 (the identity map when oem is false).
const unsigned char* ExpToAnsiMap(bool oem);

// Writes the mapped bytes of text to out (text.size() bytes).
inline void ExpMapText(const unsigned char* map, std::string_view text, char* out) {
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(map[static_cast<unsigned char>(text[i])]);
}
