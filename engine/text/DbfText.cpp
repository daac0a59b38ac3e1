/*
 * Converts UTF-8 text to and from a table's stored bytes, through Windows-1251 and, when translate
 * is set, the OEM tables.
 */
#include "engine/text/DbfText.h"

#include "engine/text/CodePages.h"
#include "engine/text/OemTranslation.h"

std::string Utf8ToStored(std::string_view text, bool translate) {
    std::string bytes = Utf8ToCp1251(text);
    if (translate) AnsiToOemBuffer(bytes.data(), bytes.size());
    return bytes;
}

std::string StoredToUtf8(std::string_view bytes, bool translate) {
    if (!translate) return Cp1251ToUtf8(bytes);
    // Copied because the OEM translation rewrites the buffer in place.
    std::string ansi(bytes);
    OemToAnsiBuffer(ansi.data(), ansi.size());
    return Cp1251ToUtf8(ansi);
}
