/*
 * Tells whether a file name fits a mask of "*" and "?" wildcards: both texts are upper-cased, cut
 * into characters and compared by a backtracking matcher, with a second try that drops a final
 * ".*" when the name holds no dot.
 */
#include "common/FileMask.h"

#include <string>

#include "engine/text/TextCase.h"

namespace {

// The text cut into characters: a UTF-8 sequence counts as one character, a
// stray byte as one too.
std::u32string Characters(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t length = b < 0x80             ? 1
                        : (b & 0xE0) == 0xC0 ? 2
                        : (b & 0xF0) == 0xE0 ? 3
                        : (b & 0xF8) == 0xF0 ? 4
                                             : 1;
        if (i + length > text.size()) length = 1;
        char32_t c = 0;
        // Packs the bytes of one sequence into one value, so equal sequences compare equal; the
        // value is not a Unicode code point.
        for (size_t k = 0; k < length; ++k) c = (c << 8) | static_cast<unsigned char>(text[i + k]);
        out += c;
        i += length;
    }
    return out;
}

bool Match(const std::u32string& name, const std::u32string& mask) {
    size_t n = 0, m = 0;
    size_t starMask = std::u32string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::u32string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*') ++m;
    return m == mask.size();
}

}  // namespace

bool MatchesFileMask(std::string_view name, std::string_view mask) {
    const std::u32string n = Characters(UpperCaseText(name));
    const std::u32string m = Characters(UpperCaseText(mask));
    if (Match(n, m)) return true;
    if (m.size() >= 2 && m.compare(m.size() - 2, 2, U".*") == 0 && n.find(U'.') == n.npos)
        return Match(n, m.substr(0, m.size() - 2));
    return false;
}
