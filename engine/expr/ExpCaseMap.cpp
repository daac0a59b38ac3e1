/*
 * Builds byte-to-byte tables for upper case, lower case and conversion to ANSI, and a fast count
 * of a text's length without trailing blanks. Each table has two variants: index 0 works on ANSI
 * bytes and index 1 on OEM bytes. The tables are built together on first use, and every accessor
 * returns a 256-entry table picked by its oem flag.
 */
#include "engine/expr/ExpCaseMap.h"

#include <cstdint>
#include <cstring>

#include "engine/text/AnsiText.h"
#include "engine/text/OemTranslation.h"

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
            // OEM bytes change case by going to ANSI, changing case there and converting back.
            upper[1][c] = AnsiToOemChar(AnsiUpperChar(ansi));
            lower[1][c] = AnsiToOemChar(AnsiLowerChar(ansi));
            toAnsi[1][c] = ansi;
        }
    }
};

const CaseMaps& Maps() {
    // A function-local static is built once, on the first call.
    static const CaseMaps maps;
    return maps;
}

}  // namespace

// Strips blanks sixteen, then eight bytes at a time, then singly. For "ab" plus 20 spaces (n=22),
// one 16-byte step gives 6, and the byte loop then stops at 2. memcpy avoids unaligned reads.
size_t ExpUnpaddedLength(std::string_view text) {
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    const char* p = text.data();
    size_t n = text.size();
    const auto word = [p](size_t at) {
        uint64_t w;
        std::memcpy(&w, p + at, sizeof w);
        return w;
    };
    while (n >= 16 && ((word(n - 16) ^ kBlanks) | (word(n - 8) ^ kBlanks)) == 0) n -= 16;
    while (n >= 8 && word(n - 8) == kBlanks) n -= 8;
    while (n > 0 && p[n - 1] == ' ') --n;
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
