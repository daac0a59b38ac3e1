#pragma once
// Letter case of UTF-8 text the way a Russian Windows system sees it: ASCII
// letters and every letter of the Windows-1251 code page (Cyrillic, Ё, Ukrainian
// and Belarusian letters) have an upper case; other characters are left alone.
// Used wherever names are "compared ignoring case": INI sections and keys, file
// names, control-list keys.

#include <string>
#include <string_view>

// The text with every such letter upper-cased. Bytes that are not valid UTF-8
// are copied unchanged.
std::string UpperCaseText(std::string_view text);

// True when both texts are equal ignoring letter case.
bool SameText(std::string_view a, std::string_view b);
