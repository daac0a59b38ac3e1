#pragma once
// Putting the text a user typed into a filter expression. The text is user
// input: it must never end the string literal it is put into, so a character
// that would close that literal is dropped from it.

#include <string>
#include <string_view>

// The expression with every "%s" (either letter case) replaced by text, in
// one pass: "%s" inside the text is not replaced again. Inside a string
// literal ("...", '...' or [...]) the literal's closing character is dropped
// from the text; outside one the text goes in as it stands.
std::string ReplaceFilterText(std::string_view expression, std::string_view text);

// The built-in name filter: rows whose NAME contains the text ignoring case,
// "е" and "ё" counting as one letter; with a text delimiter the text does not
// hold (", then ', then [ ]); when it holds all three, the double quotes are
// dropped from it.
std::string NameFilterExpression(std::string_view text);

// The built-in code filter: rows whose ID starts with the text (blanks
// around it ignored) ignoring case; empty (all rows) for an empty text.
std::string CodeFilterExpression(std::string_view text);
