/*
 * Upper-cases UTF-8 text one code point at a time: ASCII letters by arithmetic, other code points
 * by a binary search in a table of lower/upper pairs taken from the Windows-1251 upper-case map.
 * SameText compares the two upper-cased texts, so every comparison that ignores case follows that
 * one table.
 */
#include "engine/text/TextCase.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/text/AnsiText.h"
#include "engine/text/CodePages.h"
#include "engine/text/Utf8.h"

namespace {

// Lower-case code points above 0x7F that Windows-1251 can hold, with their upper
// case, sorted by the lower-case code point.
const std::vector<std::pair<char32_t, char32_t>>& UpperPairs() {
    // Built once, on the first call; only bytes whose upper case differs from themselves give a
    // pair, so characters without case are absent and are copied unchanged.
    static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
        std::vector<std::pair<char32_t, char32_t>> list;
        for (int b = 0x80; b < 0x100; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const unsigned char upper = AnsiUpperChar(byte);
            if (upper != byte) list.emplace_back(Cp1251ToUnicode(byte), Cp1251ToUnicode(upper));
        }
        std::sort(list.begin(), list.end());
        return list;
    }();
    return pairs;
}

}  // namespace

std::string UpperCaseText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto& pairs = UpperPairs();
    for (size_t pos = 0; pos < text.size();) {
        char32_t code;
        size_t length;
        // A malformed byte is copied alone and decoding resumes at the next byte, so text that is
        // not UTF-8 passes through byte for byte.
        if (!DecodeUtf8(text, pos, code, length)) {
            out += text[pos++];
            continue;
        }
        if (length == 1) {
            out += code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A')
                                              : static_cast<char>(code);
        } else {
            // The probe pairs code with 0, which sorts before any pair with the same first member,
            // so lower_bound lands on the pair for code when there is one.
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
    return a == b || UpperCaseText(a) == UpperCaseText(b);
}
