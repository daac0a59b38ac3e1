#pragma once
// Taking a text apart field by field: "a;b;;c" with ";" gives "a", "b", "" and
// "c", the text becoming empty after the last.

#include <string>
#include <string_view>

// Returns the text before the first character that is one of `delimiters` and
// removes it, with that one delimiter, from `text`; without any delimiter in it
// the whole text is returned and `text` becomes empty. Nothing is trimmed.
// Delimiters are UTF-8 characters (a Cyrillic letter counts as one).
std::string NextToken(std::string& text, std::string_view delimiters);
