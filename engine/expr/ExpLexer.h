#pragma once
// The lexical steps of the expression language over the source text:
// character classes, bracket matching, argument splitting and the operator,
// NOT and number tokens. Positions are byte offsets into the text given.

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/expr/ExpOperator.h"

inline bool ExpIsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
inline bool ExpIsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool ExpIsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Bytes above 127 are letters of the table's code page (Cyrillic field names).
inline bool ExpIsIdentStart(char c) {
    return ExpIsLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
inline bool ExpIsIdentChar(char c) {
    return ExpIsIdentStart(c) || ExpIsDigit(c);
}

size_t ExpSkipBlanks(std::string_view text, size_t pos);
std::string_view ExpTrim(std::string_view text);

// End of the identifier starting at pos.
size_t ExpIdentifierEnd(std::string_view text, size_t pos);

// The ")" that closes the "(" of a function's argument list at open, npos
// when there is none: parentheses inside "...", '...', [...] and {...} do not
// count. (Parenthesised sub-expressions count parentheses only.)
size_t ExpMatchCallParen(std::string_view text, size_t open);
// The argument texts of a list, split at commas outside nested parentheses,
// quotes, brackets and braces; blank ones are dropped.
std::vector<std::string_view> ExpSplitArguments(std::string_view list);

// Length of a NOT at pos (NOT, .NOT. in any case, or !); 0 when there is none.
size_t ExpNotLength(std::string_view text, size_t pos);

// A binary operator at pos: symbols (^ ** * / + - = <> != # > < >= => <= =< $ ==)
// and words (AND OR EQ NE GE LE LT GT, bare or between points). False when
// none matches.
bool ExpReadOperator(std::string_view text, size_t pos, TExpOperatorKind& kind, size_t& length);

// Length of the number literal at pos ("+", "-" or a digit, then digits and
// points), and its value: the decimal text, 0 when it is not a number.
size_t ExpNumberLength(std::string_view text, size_t pos);
double ExpNumberValue(std::string_view literal, int& decimals);
