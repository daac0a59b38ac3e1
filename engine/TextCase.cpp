/*
 * Upper-cases UTF-8 text for case-insensitive comparison. ASCII letters are converted directly;
 * other code points go through a pair table derived from the Windows-1251 case map, so only
 * letters that code page holds change. All other text, including bytes that start no valid
 * sequence, is copied through unchanged. SameText compares the two upper-cased forms.
 */
#include "engine/TextCase.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/AnsiText.h"
#include "engine/CodePages.h"

namespace {

// Lower-case code points above 0x7F that Windows-1251 can hold, with their upper
// case, sorted by the lower-case code point.
const std::vector<std::pair<char32_t, char32_t>>& UpperPairs() {
    static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
        std::vector<std::pair<char32_t, char32_t>> list;
        for (int b = 0x80; b < 0x100; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const unsigned char upper = AnsiUpperChar(byte);
            // Bytes whose upper case equals themselves are left out, so lookups for caseless or
            // already upper-case characters find no pair.
            if (upper != byte) list.emplace_back(Cp1251ToUnicode(byte), Cp1251ToUnicode(upper));
        }
        // Pairs sort by their first member, the lower-case code point, which lower_bound in
        // UpperCaseText relies on.
        std::sort(list.begin(), list.end());
        return list;
    }();
    return pairs;
}

// Decodes one UTF-8 sequence at text[pos]; false (and length 1) for a byte that
// does not start a valid sequence.
bool DecodeUtf8(std::string_view text, size_t pos, char32_t& code, size_t& length) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    length = 1;
    if (b0 < 0x80) {
        code = b0;
        return true;
    }
    size_t extra;
    // The lead byte 110xxxxx takes one continuation byte, 1110xxxx two, and 11110xxx three; a
    // continuation byte or 0xF8 and above as lead fails.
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
    // A sequence cut short by the end fails: a lone 0xD0 at position 0 of a 1-byte text gives 0 +
    // 1 >= 1.
    if (pos + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[pos + k]);
        if ((b & 0xC0) != 0x80) return false;
        // Example: D0 B0 starts with code 0x10, then (0x10 << 6) | 0x30 = 0x430.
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

}  // namespace

std::string UpperCaseText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto& pairs = UpperPairs();
    for (size_t pos = 0; pos < text.size();) {
        char32_t code;
        size_t length;
        if (!DecodeUtf8(text, pos, code, length)) {
            // The undecodable byte is copied and the scan resumes at the very next byte.
            out += text[pos++];
            continue;
        }
        if (length == 1) {
            // ASCII is handled without the table.
            out += code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A')
                                              : static_cast<char>(code);
        } else {
            const auto it =
                std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(code, char32_t{0}));
            if (it != pairs.end() && it->first == code)
                AppendUtf8(out, it->second);
            else
                out.append(text.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    // Equal texts skip both conversions.
    return a == b || UpperCaseText(a) == UpperCaseText(b);
}
