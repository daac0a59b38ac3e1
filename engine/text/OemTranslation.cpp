#include "engine/text/OemTranslation.h"

#include <array>
#include <map>

#include "engine/text/CodePages.h"

namespace {

struct OemTables {
    std::array<unsigned char, 256> toOem{};
    std::array<unsigned char, 256> fromOem{};

    OemTables() {
        // What the system's CharToOem/OemToChar pair gives: the exact code
        // when the character exists in the other page, else "?".
        std::map<char32_t, int> oemByChar, ansiByChar;
        for (int b = 255; b >= 0; --b) {
            oemByChar[Cp866ToUnicode(static_cast<unsigned char>(b))] = b;
            ansiByChar[Cp1251ToUnicode(static_cast<unsigned char>(b))] = b;
        }
        auto charToOem = [&](int c) {
            auto it = oemByChar.find(Cp1251ToUnicode(static_cast<unsigned char>(c)));
            return it == oemByChar.end() ? int('?') : it->second;
        };
        auto oemToChar = [&](int o) {
            auto it = ansiByChar.find(Cp866ToUnicode(static_cast<unsigned char>(o)));
            return it == ansiByChar.end() ? int('?') : it->second;
        };

        // 1. Codes 0 to 32 map to themselves.
        std::array<int, 256> to{};
        for (int c = 0; c <= 32; ++c) to[c] = c;
        // 2. Exact round trips are kept, everything else is left open.
        for (int c = 33; c <= 255; ++c) {
            const int o = charToOem(c);
            const int back = oemToChar(o);
            to[c] = (back != c || back < 33) ? -1 : o;
        }
        std::array<bool, 256> used{};
        for (int c = 33; c <= 255; ++c)
            if (to[c] >= 0) used[to[c]] = true;
        // 3. An open code that nobody maps to yet maps to itself.
        for (int c = 33; c <= 255; ++c) {
            if (to[c] < 0 && !used[c]) {
                to[c] = c;
                used[c] = true;
            }
        }
        // 4. The rest take the smallest free codes, in ascending order.
        int next = 33;
        for (int c = 33; c <= 255; ++c) {
            if (to[c] >= 0) continue;
            while (next <= 255 && used[next]) ++next;
            to[c] = next;
            used[next] = true;
        }
        // 5. The from-OEM table is the inverse.
        for (int k = 0; k < 256; ++k) fromOem[k] = static_cast<unsigned char>(k);
        for (int c = 0; c < 256; ++c) {
            toOem[c] = static_cast<unsigned char>(to[c]);
            if (c >= 33) fromOem[to[c]] = static_cast<unsigned char>(c);
        }
    }
};

const OemTables& Tables() {
    static const OemTables tables;
    return tables;
}

}  // namespace

unsigned char AnsiToOemChar(unsigned char c) { return Tables().toOem[c]; }
unsigned char OemToAnsiChar(unsigned char c) { return Tables().fromOem[c]; }

void AnsiToOemBuffer(char* buffer, size_t length) {
    const auto& t = Tables().toOem;
    for (size_t i = 0; i < length && buffer[i] != 0; ++i)
        buffer[i] = static_cast<char>(t[static_cast<unsigned char>(buffer[i])]);
}

void OemToAnsiBuffer(char* buffer, size_t length) {
    const auto& t = Tables().fromOem;
    for (size_t i = 0; i < length && buffer[i] != 0; ++i)
        buffer[i] = static_cast<char>(t[static_cast<unsigned char>(buffer[i])]);
}

std::string AnsiToOem(std::string_view text) {
    std::string out(text);
    AnsiToOemBuffer(out.data(), out.size());
    return out;
}

std::string OemToAnsi(std::string_view text) {
    std::string out(text);
    OemToAnsiBuffer(out.data(), out.size());
    return out;
}
