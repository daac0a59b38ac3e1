#pragma once
// Upper and lower case and the text collation of a Russian Windows system for
// Windows-1251 bytes, as fixed tables independent of the machine's locale.
// The expression language, index keys and Locate use these on stored bytes.

#include <string>
#include <string_view>

unsigned char AnsiUpperChar(unsigned char c);
unsigned char AnsiLowerChar(unsigned char c);

std::string AnsiUpper(std::string_view text);
std::string AnsiLower(std::string_view text);
void AnsiUpperInPlace(char* buffer, size_t length);

// Case-sensitive ordering: symbols, then digits, then Latin, then Cyrillic
// letters in alphabetical order (Ё after Е); case only breaks ties between
// otherwise equal texts, lower case first. Returns <0, 0 or >0.
int AnsiCompareStr(std::string_view a, std::string_view b);

// The same ordering with case ignored completely.
int AnsiCompareText(std::string_view a, std::string_view b);
