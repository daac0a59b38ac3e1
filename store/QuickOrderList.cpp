// Reading a quick-order list: lines into code and quantity fields, the
// quantities into numbers, file bytes into UTF-8 text.
#include "store/QuickOrderList.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/CodePages.h"
#include "engine/text/Utf8.h"

namespace {

// Only the space counts as a blank here; tabs are left to the callers, which treat them as
// separators.
bool IsBlank(char c) { return c == ' '; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The line as clean UTF-8: no-break spaces become blanks, control characters
// other than the tab and malformed sequences become "?".
std::string CleanLine(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    // ASCII controls other than the tab, and DEL, become "?"; bytes from 0x80 up are decoded as
    // UTF-8 sequences and copied whole.
    for (size_t pos = 0; pos < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[pos]);
        if (c < 0x80) {
            out += (c < 0x20 && c != '\t') || c == 0x7F ? '?' : static_cast<char>(c);
            ++pos;
            continue;
        }
        char32_t code = 0;
        size_t length = 1;
        if (!DecodeUtf8(line, pos, code, length)) {
            out += '?';
        } else if (code == 0xA0 || code == 0x2007 || code == 0x202F) {
            out += ' ';
        } else if (code >= 0x80 && code < 0xA0) {
            out += '?';
        } else {
            out.append(line.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

// Cuts text to at most limit bytes without splitting a character.
std::string Cut(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // Steps back over continuation bytes to a lead byte: "aбв" is 5 bytes, so limit 3 lands on the
    // lead byte of "в" and gives "aб", while limit 2 lands on a continuation byte and backs up to
    // 1, giving "a".
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

// A field without its surrounding double quotes ("" inside stands for ").
std::string Unquote(std::string_view field) {
    field = Trim(field);
    // Only a field quoted at both ends is unquoted; a"b or "ab keep their quotes.
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') return std::string(field);
    std::string out;
    for (size_t i = 1; i + 1 < field.size(); ++i) {
        out += field[i];
        // A doubled quote adds one quote and skips its twin: "a""b" gives a"b.
        if (field[i] == '"' && field[i + 1] == '"') ++i;
    }
    return std::string(Trim(out));
}

// Splits at sep outside double quotes; true in quoted when any field was
// quoted. Fields are trimmed and unquoted.
std::vector<std::string> SplitFields(std::string_view line, char sep, bool& quoted) {
    std::vector<std::string> fields;
    size_t start = 0;
    bool inQuotes = false;
    bool fieldStart = true;
    // The loop runs up to line.size() inclusive so the last field is pushed too; an empty line
    // gives one empty field. quoted is only ever set here, so the caller starts it at false.
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || (line[i] == sep && !inQuotes)) {
            fields.push_back(Unquote(line.substr(start, i - start)));
            start = i + 1;
            fieldStart = true;
            continue;
        }
        const char c = line[i];
        // A quote opens quoting only as the first non-blank character of a field; a later quote is
        // plain text. A separator inside quotes does not split: "A;1";5 with ';' gives A;1 and 5.
        if (fieldStart && IsBlank(c)) continue;
        if (fieldStart && c == '"') {
            inQuotes = true;
            quoted = true;
        } else if (inQuotes && c == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"')
                ++i;
            else
                inQuotes = false;
        }
        fieldStart = false;
    }
    return fields;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// First and last non-empty field as code and quantity.
void OuterFields(const std::vector<std::string>& fields, std::string& code, std::string& quantity) {
    // Fields in between are dropped: A1, name, an empty field and 3 give code A1 and quantity 3. A
    // single non-empty field sets only the code; none leaves both untouched.
    size_t first = fields.size(), last = fields.size();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) continue;
        if (first == fields.size()) first = i;
        last = i;
    }
    if (first == fields.size()) return;
    code = fields[first];
    if (last != first) quantity = fields[last];
}

// Code and quantity of one clean, trimmed, non-empty line.
void SplitLine(std::string_view line, std::string& code, std::string& quantity) {
    bool quoted = false;
    // Separators are tried in a fixed order: tab, semicolon, the last blank when the line has no
    // quote, comma, then blanks around quotes. A line with a tab is split only at tabs, even if it
    // also holds semicolons.
    for (char sep : {'\t', ';'}) {
        if (line.find(sep) == std::string_view::npos) continue;
        OuterFields(SplitFields(line, sep, quoted), code, quantity);
        return;
    }
    // The last blank splits code from quantity: "A 12 5" gives code "A 12" and quantity "5".
    const size_t blank = line.rfind(' ');
    if (blank != std::string_view::npos && line.find('"') == std::string_view::npos) {
        std::string_view head = Trim(line.substr(0, blank));
        std::string_view tail = line.substr(blank + 1);
        // A comma next to the blank belongs to neither field: "A1, 5" and "A1 ,5" both give A1 and
        // 5, but a lone "," after the blank stays as the quantity.
        if (!head.empty() && head.back() == ',') head = Trim(head.substr(0, head.size() - 1));
        else if (tail.size() > 1 && tail.front() == ',') tail.remove_prefix(1);
        code = std::string(head);
        quantity = std::string(tail);
        return;
    }
    if (line.find(',') != std::string_view::npos) {
        const std::vector<std::string> fields = SplitFields(line, ',', quoted);
        // "A1,2,5": a quantity with a decimal comma after an unquoted code.
        if (!quoted && fields.size() == 3 && AllDigits(fields[1]) && AllDigits(fields[2])) {
            code = fields[0];
            quantity = fields[1] + "," + fields[2];
            return;
        }
        OuterFields(fields, code, quantity);
        return;
    }
    // Reached only for a line with a quote and a blank but no tab, semicolon or comma: "A 1" 5
    // gives code "A 1" and quantity "5".
    if (blank != std::string_view::npos) {
        // Quotes around a code that holds blanks, without a separator.
        bool unused = false;
        const std::vector<std::string> fields = SplitFields(line, ' ', unused);
        OuterFields(fields, code, quantity);
        return;
    }
    code = Unquote(line);
}

bool HasDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// UTF-16 text after its byte-order mark into UTF-8; unpaired surrogates as "?".
std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) -> char32_t {
        const unsigned char a = static_cast<unsigned char>(bytes[i]);
        const unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
        return littleEndian ? (char32_t(b) << 8 | a) : (char32_t(a) << 8 | b);
    };
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        char32_t code = unit(i);
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x1F600. A
        // high surrogate followed by anything else becomes "?" and the next unit is read on its
        // own; a high surrogate at the very end or a lone low one also becomes "?".
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                code = '?';
            }
        } else if (code >= 0xD800 && code < 0xE000) {
            code = '?';
        }
        AppendUtf8(out, code);
    }
    return out;
}

bool ValidUtf8(std::string_view bytes) {
    // One malformed sequence anywhere sends the whole text to Windows-1251 in DecodeListText.
    for (size_t pos = 0; pos < bytes.size();) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t code = 0;
        size_t length = 1;
        if (!DecodeUtf8(bytes, pos, code, length)) return false;
        pos += length;
    }
    return true;
}

bool Utf16Mark(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

}  // namespace

std::string ReasonNotBoxMultiple(int64_t box) {
    return "не кратно упаковке " + std::to_string(box);
}

std::string ShowableText(std::string_view text) {
    return Cut(CleanLine(text), kQuickOrderFieldLimit);
}

std::vector<TQuickOrderEntry> ParseQuickOrderText(std::string_view text) {
    std::vector<TQuickOrderEntry> entries;
    int lineNo = 0;
    bool first = true;
    size_t pos = 0;
    // CR LF, a lone CR and a lone LF each end one line; blank lines still advance lineNo.
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
        else if (end < text.size() && text[end] == '\n') ++pos;
        ++lineNo;

        const std::string clean = CleanLine(raw);
        std::string_view line = Trim(clean);
        // Tabs around a line are separators of empty cells, not content.
        while (!line.empty() && (line.front() == '\t' || IsBlank(line.front()))) line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\t' || IsBlank(line.back()))) line.remove_suffix(1);
        if (line.empty()) continue;
        TQuickOrderEntry entry;
        entry.line = lineNo;
        SplitLine(line, entry.code, entry.quantity);
        if (entry.code.empty() && entry.quantity.empty()) continue;
        // Only the first non-empty line can be a heading, and only when it has a quantity and
        // neither field holds a digit: "Code;Qty" is dropped, "A1;Qty" becomes an entry.
        const bool title = first && !entry.quantity.empty() && !HasDigit(entry.quantity) &&
                           !HasDigit(entry.code);
        first = false;
        if (title) continue;
        entry.code = Cut(entry.code, kQuickOrderFieldLimit);
        entry.quantity = Cut(entry.quantity, kQuickOrderFieldLimit);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string DecodeListText(std::string_view bytes) {
    // A UTF-8 mark is stripped and the rest still checked; a UTF-16 mark picks the byte order;
    // bytes without a mark stay UTF-8 when they decode as such, plain ASCII included, and are read
    // as Windows-1251 otherwise.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    else if (bytes.starts_with("\xFF\xFE")) return Utf16ToUtf8(bytes, true);
    else if (bytes.starts_with("\xFE\xFF")) return Utf16ToUtf8(bytes, false);
    if (ValidUtf8(bytes)) return std::string(bytes);
    return Cp1251ToUtf8(bytes);
}

bool LooksLikeText(std::string_view bytes) {
    // With a UTF-16 mark only an even byte count is required; otherwise any zero byte means
    // binary, so UTF-16 without a mark is refused.
    if (Utf16Mark(bytes)) return bytes.size() % 2 == 0;
    // Tab, CR, LF and form feed are not counted; at most one control per 100 bytes passes, so a
    // 1000-byte file may hold 10, and an empty file passes.
    size_t controls = 0;
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == 0) return false;
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') ++controls;
    }
    // A stray control character or two may come from a copy; many do not.
    return controls * 100 <= bytes.size();
}

TQuickQuantity ReadQuickQuantity(std::string_view text) {
    text = Trim(text);
    TQuickQuantity result;
    bool negative = false;
    // Blanks may follow the sign: "- 5" reads as minus five.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text = Trim(text.substr(1));
    }
    int64_t whole = 0;
    bool digits = false, big = false, fraction = false, point = false;
    char previous = 0;
    // Digits add up only before the point and only until they pass kQuickOrderMaxQuantity; after
    // that big stops the arithmetic, so no run of digits overflows. After the point only a
    // non-zero digit matters: "12,00" is 12, "12,50" is a fraction.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                if (c != '0') fraction = true;
            } else if (!big) {
                whole = whole * 10 + (c - '0');
                if (whole > kQuickOrderMaxQuantity) big = true;
            }
        } else if ((c == ',' || c == '.') && !point && digits) {
            point = true;
        } else if (IsBlank(c) && !point && previous >= '0' && previous <= '9' && i + 1 < text.size() &&
                   text[i + 1] >= '0' && text[i + 1] <= '9') {
            // A blank between groups of digits: "1 000".
        } else {
            result.reason = kReasonNotANumber;
            return result;
        }
        previous = c;
    }
    if (!digits || previous == ',' || previous == '.') {
        result.reason = kReasonNotANumber;
        return result;
    }
    // The checks run in order, so "-1,5" is negative rather than a fraction, while "-0" and
    // "-0,00" read as 0.
    if (negative && (whole != 0 || big || fraction)) {
        result.reason = kReasonNegative;
        return result;
    }
    if (fraction) {
        result.reason = kReasonFraction;
        return result;
    }
    if (big) {
        result.value = kQuickOrderMaxQuantity + 1;
        result.reason = kReasonTooLarge;
        return result;
    }
    result.value = whole;
    return result;
}
