#pragma once
// Reading and writing UTF-8 one code point at a time, for the code-page and
// letter-case conversions.

#include <cstddef>
#include <string>
#include <string_view>

// Decodes the sequence at text[pos] into code and its byte count into
// length. False for a malformed or cut-off sequence (length is then 1).
// REQUIRES: pos < text.size().
bool DecodeUtf8(std::string_view text, size_t pos, char32_t& code, size_t& length);

// Appends code (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t code);
