/*
 * Checks that a name from outside is a single valid file name, and turns it into a path inside a
 * folder or into printable text. One UTF-8 decoder serves both the check and the escaping, so they
 * agree on which bytes are invalid and which characters are controls.
 */
#include "common/PlainFileName.h"

#include <cstdio>

#include "engine/base/Exception.h"

namespace {

// The length of the UTF-8 sequence starting at text[i], or 0 when it is not a
// valid one. The code point is stored in codePoint.
std::size_t Utf8Sequence(std::string_view text, std::size_t i, char32_t& codePoint) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 only
    // values past U+10FFFF, so they are refused here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is invalid and is never read past.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text.
    if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000) ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
        return 0;
    }
    return length;
}

bool IsControl(char32_t c) {
    // C1 means code points U+0080 to U+009F, which in UTF-8 arrive as two bytes (0xC2 0x80 to 0xC2
    // 0x9F), not as single bytes.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

}  // namespace

std::optional<std::string> PlainFileNameFault(std::string_view name) {
    if (name.empty()) return "имя пустое";
    if (name.size() > kMaxPlainFileNameBytes) return "имя слишком длинное";
    if (name == "." || name == "..") return "имя указывает на каталог";
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = 0;
        const std::size_t length = Utf8Sequence(name, i, c);
        if (length == 0) return "имя содержит недопустимые байты";
        if (IsControl(c)) return "имя содержит управляющие символы";
        if (c == '/' || c == '\\') return "имя содержит разделитель каталогов";
        i += length;
    }
    // This is checked after the character loop, so any name whose second byte is ':' is refused,
    // "a:b" as well as "C:".
    if (name.size() >= 2 && name[1] == ':') return "имя содержит имя диска";
    return std::nullopt;
}

bool IsPlainFileName(std::string_view name) {
    return !PlainFileNameFault(name).has_value();
}

std::filesystem::path ConfinedPath(const std::filesystem::path& folder, std::string_view name) {
    if (auto fault = PlainFileNameFault(name)) {
        throw Exception("Недопустимое имя файла «" + EscapedName(name) + "»: " + *fault);
    }
    // The path is built from a u8string, so its bytes are taken as UTF-8 and not in the narrow
    // system encoding.
    return folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string EscapedName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = 0;
        const std::size_t length = Utf8Sequence(name, i, c);
        if (length == 0 || IsControl(c)) {
            // An invalid byte is escaped alone and scanning goes on at the next byte; a control
            // character has all its bytes escaped, so U+0085 prints as \xC2\x85.
            const std::size_t count = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < count; ++k) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(name[i + k]));
                out += hex;
            }
            i += count;
        } else {
            out.append(name.substr(i, length));
            i += length;
        }
    }
    return out;
}
