#pragma once
// Text comparison of the = # < > <= >= operators. Both sides lose their
// trailing blanks; with partial compare on, a right side that begins or ends
// with the many-character wildcard is a pattern (equal when the left side
// matches it, less otherwise); anything else is ordered by the Windows-1251
// collation, so "=" never compares a prefix unless asked to by a wildcard.

#include <string>
#include <string_view>

struct TExpCompareSettings {
    bool caseInsensitive = false;  // upper-case both sides first
    bool partial = true;           // honour the wildcards
    char many = '*';               // "%" in SQL style
    char one = '?';                // "_" in SQL style
    bool oem = false;              // the table stores OEM text: case and order through ANSI
};

// <0, 0 or >0. The scratch strings hold work copies (case folding, OEM).
int ExpCompareText(std::string_view left, std::string_view right,
                   const TExpCompareSettings& settings, std::string& scratchLeft,
                   std::string& scratchRight);

// Does text match pattern? A pattern beginning with the many-character
// wildcard matches texts that contain the rest; one only ending with it
// also matches texts that contain the rest, after its one-character wildcards
// have been copied into the text at their own positions (so they stand for
// any character only where the match starts at the beginning); the wildcard
// alone matches everything. Stored supplier filters rely on this form.
bool ExpPatternMatch(std::string_view pattern, std::string_view text, char many, char one);

// Trailing characters with codes 0 to 32 removed.
std::string_view ExpTrimRight(std::string_view text);
std::string_view ExpTrimLeft(std::string_view text);
