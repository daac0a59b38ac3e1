/*
 * Cuts the leading field off a text at the first of several delimiters, comparing whole UTF-8
 * characters, so a multi-byte delimiter is only found where a character starts.
 */
#include "common/NextToken.h"

#include <algorithm>
#include <vector>

namespace {

size_t Utf8Length(unsigned char lead) {
    return lead < 0x80             ? 1
           : (lead & 0xE0) == 0xC0 ? 2
           : (lead & 0xF0) == 0xE0 ? 3
           : (lead & 0xF8) == 0xF0 ? 4
                                   : 1;
}

}  // namespace

std::string NextToken(std::string& text, std::string_view delimiters) {
    std::vector<std::string_view> marks;
    // Delimiters are split into characters the same way, so "ая" gives two marks of two bytes
    // each.
    for (size_t i = 0; i < delimiters.size();) {
        const size_t length =
            std::min(Utf8Length(static_cast<unsigned char>(delimiters[i])), delimiters.size() - i);
        marks.push_back(delimiters.substr(i, length));
        i += length;
    }
    const std::string_view view(text);
    for (size_t i = 0; i < view.size();) {
        for (std::string_view mark : marks) {
            if (view.compare(i, mark.size(), mark) == 0) {
                std::string token(view.substr(0, i));
                text.erase(0, i + mark.size());
                return token;
            }
        }
        // Steps over whole characters; a sequence cut off at the end is clamped to the bytes left,
        // and a stray byte counts as one character.
        i += std::min(Utf8Length(static_cast<unsigned char>(view[i])), view.size() - i);
    }
    std::string token = std::move(text);
    text.clear();
    return token;
}
