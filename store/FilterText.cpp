#include "store/FilterText.h"

namespace {

char ClosingDelimiter(char c) {
    switch (c) {
        case '"':
            return '"';
        case '\'':
            return '\'';
        case '[':
            return ']';
        default:
            return 0;
    }
}

std::string Without(std::string_view text, char c) {
    std::string result;
    result.reserve(text.size());
    for (char t : text)
        if (t != c) result += t;
    return result;
}

}  // namespace

std::string ReplaceFilterText(std::string_view expression, std::string_view text) {
    std::string result;
    result.reserve(expression.size() + text.size());
    char closing = 0;  // the closing character of the literal we are in
    for (size_t i = 0; i < expression.size(); ++i) {
        const char c = expression[i];
        if (c == '%' && i + 1 < expression.size() &&
            (expression[i + 1] == 's' || expression[i + 1] == 'S')) {
            result += closing ? Without(text, closing) : std::string(text);
            ++i;
            continue;
        }
        if (closing) {
            if (c == closing) closing = 0;
        } else {
            closing = ClosingDelimiter(c);
        }
        result += c;
    }
    return result;
}

namespace {

// The text as a string literal, in a delimiter it does not hold (", then ',
// then [ ]); when it holds all three, the double quotes are dropped from it.
std::string Literal(std::string_view text) {
    if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
    if (text.find('\'') == std::string_view::npos) return "'" + std::string(text) + "'";
    if (text.find(']') == std::string_view::npos) return "[" + std::string(text) + "]";
    return "\"" + Without(text, '"') + "\"";
}

const std::string_view kSmallYo = "\u0451", kCapitalYo = "\u0401";
const std::string_view kSmallE = "\u0435", kCapitalE = "\u0415";

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string ReplacedAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::string NameFilterExpression(std::string_view text) {
    // Russian writers put "е" for "ё" as often as not: when the text holds
    // either letter, both sides are compared with every "ё" read as "е".
    // Other texts keep the plain comparison (a letter that is neither
    // cannot meet an "ё" of the name).
    if (Contains(text, kSmallYo) || Contains(text, kCapitalYo) || Contains(text, kSmallE) ||
        Contains(text, kCapitalE)) {
        const std::string plain =
            ReplacedAll(ReplacedAll(std::string(text), kSmallYo, kSmallE), kCapitalYo, kCapitalE);
        return "STRTRAN(UPPER(NAME),\"" + std::string(kCapitalYo) + "\",\"" + std::string(kCapitalE) +
               "\")=UPPER(" + Literal("*" + plain + "*") + ")";
    }
    return "UPPER(NAME)=UPPER(" + Literal("*" + std::string(text) + "*") + ")";
}

std::string CodeFilterExpression(std::string_view text) {
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    text = text.substr(begin, text.find_last_not_of(' ') - begin + 1);
    return "AT(UPPER(" + Literal(text) + "),UPPER(LTRIM(ID)))=1";
}
