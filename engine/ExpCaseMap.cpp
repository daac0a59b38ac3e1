/*
 * Builds, once, upper-case, lower-case and to-ANSI byte maps for both storages and hands out
 * pointers into them; row 0 serves ANSI text, row 1 OEM text. The maps are a function-local static
 * that lives until program exit, so the returned pointers never dangle.
 */
#include "engine/ExpCaseMap.h"

#include "engine/AnsiText.h"
#include "engine/OemTranslation.h"

namespace {

struct CaseMaps {
    unsigned char upper[2][256];
    unsigned char lower[2][256];
    unsigned char toAnsi[2][256];

    CaseMaps() {
        for (int c = 0; c < 256; ++c) {
            const auto b = static_cast<unsigned char>(c);
            upper[0][c] = AnsiUpperChar(b);
            lower[0][c] = AnsiLowerChar(b);
            toAnsi[0][c] = b;
            const unsigned char ansi = OemToAnsiChar(b);
            upper[1][c] = AnsiToOemChar(AnsiUpperChar(ansi));
            lower[1][c] = AnsiToOemChar(AnsiLowerChar(ansi));
            toAnsi[1][c] = ansi;
        }
    }
};

const CaseMaps& Maps() {
    // Built on the first call; C++11 makes this initialisation thread-safe.
    static const CaseMaps maps;
    return maps;
}

}  // namespace

size_t ExpUnpaddedLength(std::string_view text) {
    static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    size_t n = text.size();
    while (n >= 8 && std::memcmp(text.data() + n - 8, kBlanks, 8) == 0) n -= 8;
    while (n > 0 && text[n - 1] == ' ') --n;
    return n;
}

const unsigned char* ExpUpperMap(bool oem) {
    return Maps().upper[oem ? 1 : 0];
}
const unsigned char* ExpLowerMap(bool oem) {
    return Maps().lower[oem ? 1 : 0];
}
const unsigned char* ExpToAnsiMap(bool oem) {
    return Maps().toAnsi[oem ? 1 : 0];
}
