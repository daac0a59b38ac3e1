/*
 * Lexical helpers that work on string views with byte offsets. ScanCall is the shared walker: it
 * skips quoted parts and tracks parenthesis depth. ExpMatchCallParen stops it at the ")" that
 * reaches depth 0, and ExpSplitArguments cuts at the commas at depth 0. The operator and NOT
 * readers match case-insensitively against uppercase tables through EqualsUpper. Number literals
 * are checked by hand and then parsed with std::from_chars.
 */
#include "engine/expr/ExpLexer.h"

#include <charconv>
#include <cstring>

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only the text is folded, and only a to z, so the word must already be uppercase.
bool EqualsUpper(std::string_view text, const char* word) {
    const size_t n = std::strlen(word);
    if (text.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Upper(text[i]) != word[i]) return false;
    return true;
}

// The closing delimiter of a quoted part opened by c, 0 when c opens none.
char Closing(char c) {
    // A quoted part cannot nest and has no escape: it ends at the first closing delimiter.
    switch (c) {
        case '"':
            return '"';
        case '\'':
            return '\'';
        case '[':
            return ']';
        case '{':
            return '}';
        default:
            return 0;
    }
}

// Scans from just after the "(" at open (depth 1) or from pos 0 (depth 0)
// and calls found(position, depth) for each ")" and "," outside quoted parts.
template <typename Found>
void ScanCall(std::string_view text, size_t pos, int depth, Found&& found) {
    while (pos < text.size()) {
        const char c = text[pos];
        if (const char close = Closing(c)) {
            // An unterminated quote ends the scan with no more calls, so ExpMatchCallParen then
            // gives npos.
            const size_t end = text.find(close, pos + 1);
            if (end == std::string_view::npos) return;
            pos = end + 1;
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
            // The callback returns false to stop the scan.
            if (!found(pos, depth)) return;
        } else if (c == ',') {
            if (!found(pos, depth)) return;
        }
        ++pos;
    }
}

}  // namespace

size_t ExpSkipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && ExpIsBlank(text[pos])) ++pos;
    return pos;
}

std::string_view ExpTrim(std::string_view text) {
    while (!text.empty() && ExpIsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && ExpIsBlank(text.back())) text.remove_suffix(1);
    return text;
}

size_t ExpIdentifierEnd(std::string_view text, size_t pos) {
    while (pos < text.size() && ExpIsIdentChar(text[pos])) ++pos;
    return pos;
}

size_t ExpMatchCallParen(std::string_view text, size_t open) {
    size_t match = std::string_view::npos;
    // Starts just past the "(" at depth 1, so its partner brings the depth to 0. In
    // "f(a,(b),'x)')" with open 1, the inner pair goes to 2 and back to 1, the quoted ")" is
    // skipped, and the match is at 12.
    ScanCall(text, open + 1, 1, [&](size_t pos, int depth) {
        if (text[pos] == ')' && depth == 0) {
            match = pos;
            return false;
        }
        return true;
    });
    return match;
}

std::vector<std::string_view> ExpSplitArguments(std::string_view list) {
    std::vector<std::string_view> arguments;
    size_t begin = 0;
    auto add = [&](size_t end) {
        // Each piece is trimmed, and blank pieces are dropped, so "a,,b" gives two arguments and
        // an empty list gives none.
        const std::string_view argument = ExpTrim(list.substr(begin, end - begin));
        if (!argument.empty()) arguments.push_back(argument);
        begin = end + 1;
    };
    // Starts at depth 0. A "(" raises the depth before any comma inside it, so only top-level
    // commas split.
    ScanCall(list, 0, 0, [&](size_t pos, int depth) {
        if (list[pos] == ',' && depth == 0) add(pos);
        return true;
    });
    // The piece after the last comma, or the whole list when there is no comma.
    add(list.size());
    return arguments;
}

size_t ExpNotLength(std::string_view text, size_t pos) {
    if (pos >= text.size()) return 0;
    if (text[pos] == '!') return 1;
    // substr clamps at the end of the text, so near the end the shorter piece simply fails the
    // length check.
    if (EqualsUpper(text.substr(pos, 5), ".NOT.")) return 5;
    // A bare NOT must not run into an identifier, so "NOTE" is not a NOT. The dotted form ends at
    // its point, so it needs no such check.
    if (EqualsUpper(text.substr(pos, 3), "NOT") &&
        (pos + 3 == text.size() || !ExpIsIdentChar(text[pos + 3])))
        return 3;
    return 0;
}

bool ExpReadOperator(std::string_view text, size_t pos, TExpOperatorKind& kind, size_t& length) {
    using K = TExpOperatorKind;
    // The reader takes one character from kFirst, then every following character from kNext, and
    // the whole run must match a symbol exactly. "=<>" gives false rather than a shorter match.
    // "-" is not in kNext, so "=-1" reads "=". A lone "!" is in no entry and gives false.
    static const std::string_view kFirst = "!#$*+-/<=>^", kNext = "*<=>";
    if (pos >= text.size()) return false;
    if (kFirst.find(text[pos]) != std::string_view::npos) {
        size_t end = pos + 1;
        while (end < text.size() && kNext.find(text[end]) != std::string_view::npos) ++end;
        static const struct {
            const char* symbol;
            K kind;
        } kSymbols[] = {
            {"^", K::Power},         {"**", K::Power},        {"*", K::Multiply},
            {"/", K::Divide},        {"+", K::Add},           {"-", K::Subtract},
            {"=", K::Equal},         {"<>", K::NotEqual},     {"!=", K::NotEqual},
            {"#", K::NotEqual},      {">", K::Greater},       {"<", K::Less},
            {">=", K::GreaterEqual}, {"=>", K::GreaterEqual}, {"<=", K::LessEqual},
            {"=<", K::LessEqual},    {"$", K::Contains},      {"==", K::ExactEqual},
        };
        const std::string_view symbol = text.substr(pos, end - pos);
        for (const auto& s : kSymbols) {
            if (symbol == s.symbol) {
                kind = s.kind;
                length = end - pos;
                return true;
            }
        }
        return false;
    }
    // A word, bare or between points.
    const bool dotted = text[pos] == '.';
    size_t begin = dotted ? pos + 1 : pos;
    size_t end = begin;
    while (end < text.size() && ExpIsLetter(text[end])) ++end;
    if (end == begin) return false;
    const std::string_view word = text.substr(begin, end - begin);
    if (dotted) {
        // A dotted word without its closing point is no operator.
        if (end >= text.size() || text[end] != '.') return false;
        ++end;
    }
    static const struct {
        const char* word;
        K kind;
    } kWords[] = {
        {"AND", K::And},         {"OR", K::Or},        {"EQ", K::Equal}, {"NE", K::NotEqual},
        {"GE", K::GreaterEqual}, {"LE", K::LessEqual}, {"LT", K::Less},  {"GT", K::Greater},
    };
    for (const auto& w : kWords) {
        if (EqualsUpper(word, w.word)) {
            kind = w.kind;
            // The length counts the points, so ".AND." gives 5 and "AND" gives 3.
            length = end - pos;
            return true;
        }
    }
    return false;
}

size_t ExpNumberLength(std::string_view text, size_t pos) {
    // The first character, a sign or a digit, is always taken. So a lone "-" has length 1, and
    // "1.2.3" has length 5 and is rejected later by ExpNumberValue.
    size_t end = pos + 1;
    while (end < text.size() && (ExpIsDigit(text[end]) || text[end] == '.')) ++end;
    return end - pos;
}

double ExpNumberValue(std::string_view literal, int& decimals) {
    decimals = 0;
    const size_t point = literal.find('.');
    // Decimals count every character after the first point, so "12.50" gives 2 and "5." gives 0.
    // The value is set even when the literal is rejected.
    if (point != std::string_view::npos) decimals = static_cast<int>(literal.size() - point - 1);
    std::string_view digits = literal;
    // The "+" is dropped because from_chars does not accept it; a leading "-" is left for
    // from_chars to read.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // Digits, at most one point, at least one digit; no exponent.
    size_t count = 0, points = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (ExpIsDigit(digits[i]))
            ++count;
        else if (digits[i] == '.')
            ++points;
        else if (!(digits[i] == '-' && i == 0))
            return 0;
    }
    // No digit (a lone "-") or a second point yields 0.
    if (count == 0 || points > 1) return 0;
    double value = 0;
    // Fixed format leaves exponents out. A parse error, such as a value out of range, or any
    // unparsed trailing byte yields 0.
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return 0;
    return value;
}
