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

std::string NameFilterExpression(std::string_view text) {
    std::string open = "\"", close = "\"";
    std::string carried(text);
    if (text.find('"') != std::string_view::npos) {
        if (text.find('\'') == std::string_view::npos) {
            open = close = "'";
        } else if (text.find(']') == std::string_view::npos) {
            open = "[";
            close = "]";
        } else {
            carried = Without(text, '"');
        }
    }
    return "UPPER(NAME)=UPPER(" + open + "*" + carried + "*" + close + ")";
}
