#pragma once
// The OEM translation of tables stored with TranslateASCII: two 256-byte tables
// between Windows-1251 and code page 866, built once from the two code pages so
// that to-OEM and from-OEM are inverse one-to-one maps (translating a text to
// OEM and back returns it unchanged).

#include <cstddef>
#include <string>
#include <string_view>

unsigned char AnsiToOemChar(unsigned char c);
unsigned char OemToAnsiChar(unsigned char c);

// In-place translation of a buffer; stops at the first zero byte.
void AnsiToOemBuffer(char* buffer, size_t length);
void OemToAnsiBuffer(char* buffer, size_t length);

std::string AnsiToOem(std::string_view text);
std::string OemToAnsi(std::string_view text);
