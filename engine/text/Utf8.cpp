/*
 * Decodes and encodes single UTF-8 sequences of one to four bytes: DecodeUtf8 reads the lead
 * byte's prefix to learn how many continuation bytes follow and folds six bits from each into the
 * code point, and AppendUtf8 picks the length from the code point's range.
 */
#include "engine/text/Utf8.h"

bool DecodeUtf8(std::string_view text, size_t pos, char32_t& code, size_t& length) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    length = 1;
    if (b0 < 0x80) {
        code = b0;
        return true;
    }
    size_t extra;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        code = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        code = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        code = b0 & 0x07;
    } else {
        return false;
    }
    // The last continuation byte is text[pos + extra]; when it lies at or past the end, the
    // sequence is cut off and length stays 1.
    if (pos + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[pos + k]);
        if ((b & 0xC0) != 0x80) return false;
        // Example: bytes D0 90 start with 0x10, then (0x10 << 6) | 0x10 = 0x410.
        code = (code << 6) | (b & 0x3F);
    }
    length = extra + 1;
    return true;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}
