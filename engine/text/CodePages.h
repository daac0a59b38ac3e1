#pragma once
// The two single-byte code pages the program's files use, Windows-1251 (ANSI)
// and 866 (OEM), to and from UTF-8. Text in memory above the engine is UTF-8;
// a character that has no code in the target page becomes "?".

#include <string>
#include <string_view>

std::string Cp1251ToUtf8(std::string_view bytes);
std::string Utf8ToCp1251(std::string_view text);

std::string Cp866ToUtf8(std::string_view bytes);
std::string Utf8ToCp866(std::string_view text);

// The Unicode code point of one byte of each page.
char32_t Cp1251ToUnicode(unsigned char byte);
char32_t Cp866ToUnicode(unsigned char byte);
