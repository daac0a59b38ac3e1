// The text functions of the global registry. Results that are a part of an
// argument are returned as views of it; new text goes into the call's buffer.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/text/DbfDate.h"
#include "engine/base/Exception.h"
#include "engine/expr/ExpCaseMap.h"
#include "engine/expr/ExpDateText.h"
#include "engine/expr/ExpFunctions.h"
#include "engine/expr/ExpNumberFormat.h"
#include "engine/expr/ExpTextCompare.h"
#include "engine/expr/ExpTextSearch.h"
#include "engine/base/MessageFormat.h"

namespace {

std::string_view Text(TExpFunction& call, size_t index) {
    return call.Argument(index, TExpType::Text).text;
}

double Num(TExpFunction& call, size_t index) {
    return call.Argument(index, TExpType::Number).number;
}

TExpValue Result(std::string_view text) {
    return TExpValue::Text(text);
}

// The first `count` characters of text; count is a number from the expression.
std::string_view Head(std::string_view text, double count) {
    // Written as !(count >= 1) so that NaN as well as zero and negatives give empty text. A count
    // at or past the length returns the whole view, so Head("abc", 2) gives "ab" and Head("abc",
    // 9) gives "abc".
    if (!(count >= 1)) return {};
    return count >= static_cast<double>(text.size()) ? text
                                                     : text.substr(0, static_cast<size_t>(count));
}

TExpValue AllTrim(TExpFunction& c) {
    // Trims the right side first and then the left; both steps narrow the view, so no bytes are
    // copied.
    return Result(ExpTrimLeft(ExpTrimRight(Text(c, 0))));
}
TExpValue LTrim(TExpFunction& c) {
    return Result(ExpTrimLeft(Text(c, 0)));
}
TExpValue RTrim(TExpFunction& c) {
    return Result(ExpTrimRight(Text(c, 0)));
}

TExpValue Asc(TExpFunction& c) {
    const std::string_view t = Text(c, 0);
    // Empty text gives 0. The byte is read as unsigned, so bytes above 127 give 128 to 255 and not
    // negatives.
    return TExpValue::Numeric(t.empty() ? 0 : static_cast<unsigned char>(t[0]));
}

TExpValue Len(TExpFunction& c) {
    return TExpValue::Numeric(static_cast<double>(Text(c, 0).size()));
}

// AT and ATC: the position of the n-th occurrence (overlapping ones count),
// or of the last one found when there are fewer.
TExpValue Position(TExpFunction& c, bool ignoreCase) {
    std::string_view needle = Text(c, 0);
    std::string_view haystack = Text(c, 1);
    // Only a numeric third argument above 1 changes wanted; a text, a Boolean, 0, 1 or 0.5 all
    // leave it at 1. A fractional value rounds up in effect: with 2.5 the loop stops when found
    // reaches 3.
    double wanted = 1;
    if (c.HasArgument(2)) {
        const TExpValue n = c.Argument(2, TExpType::Any);
        if (ExpIsNumeric(n.type) && n.number > 1) wanted = n.number;
    }
    if (ignoreCase) {
        // Letters A to Z only.
        auto fold = [&](std::string_view text, std::string& into) {
            // The copy is charged to the context by its length before it is made.
            c.Context().Charge(text.size());
            into.assign(text);
            for (char& ch : into)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            return std::string_view(into);
        };
        // The needle and the haystack get separate scratch slots, so the second fold does not
        // overwrite the view the first one returned.
        needle = fold(needle, c.Scratch(0));
        haystack = fold(haystack, c.Scratch(1));
    }
    double found = 0;
    size_t last = 0;
    // The true flag counts overlapping occurrences, and the callback stops the scan once wanted is
    // reached. last holds a 1-based position, so 0 means none found. AT("aa","aaaa",2) finds
    // positions 0 and 1 and gives 2. With wanted 5 only three occurrences exist, so it gives 3,
    // the last one.
    ExpForEachOccurrence(haystack, needle, true, [&](size_t pos) {
        last = pos + 1;
        return ++found < wanted;
    });
    return TExpValue::Numeric(static_cast<double>(last));
}

TExpValue At(TExpFunction& c) {
    return Position(c, false);
}
TExpValue Atc(TExpFunction& c) {
    return Position(c, true);
}

TExpValue Chr(TExpFunction& c) {
    // The code is truncated toward zero, so 65.9 gives the byte 65. Negative values, values above
    // 255 and NaN all fail the range test and raise.
    const double code = std::trunc(Num(c, 0));
    if (!(code >= 0 && code <= 255))
        throw EDbfExpression(FormatMessage("A %s value is required but invalid", "Byte"));
    *c.ReserveText(1) = static_cast<char>(static_cast<unsigned char>(code));
    return c.TextResult();
}

TExpValue Left(TExpFunction& c) {
    const std::string_view t = Text(c, 0);
    return Result(Head(t, std::trunc(Num(c, 1))));
}

TExpValue Right(TExpFunction& c) {
    const std::string_view t = Text(c, 0);
    const double n = std::trunc(Num(c, 1));
    // n is truncated like LEFT's count. Below 1 or NaN gives empty text, and n at or past the
    // length gives the whole text. Otherwise it returns the last n bytes as a view.
    if (!(n >= 1)) return Result({});
    if (n >= static_cast<double>(t.size())) return Result(t);
    return Result(t.substr(t.size() - static_cast<size_t>(n)));
}

TExpValue Substr(TExpFunction& c) {
    const std::string_view t = Text(c, 0);
    const double start = std::trunc(Num(c, 1));
    // Start is 1-based. SUBSTR("abc",4) and SUBSTR("abc",0) give empty text, while
    // SUBSTR("abcdef",2,3) gives "bcd" through Head.
    if (!(start >= 1) || start > static_cast<double>(t.size())) {
        // The length argument is evaluated even when the result is empty, so a wrong type raises
        // whatever the start value is.
        if (c.HasArgument(2)) Num(c, 2);  // still type-checked
        return Result({});
    }
    const std::string_view rest = t.substr(static_cast<size_t>(start) - 1);
    if (!c.HasArgument(2)) return Result(rest);
    return Result(Head(rest, std::trunc(Num(c, 2))));
}

TExpValue MapCase(TExpFunction& c, const unsigned char* map) {
    const std::string_view t = Text(c, 0);
    // Maps byte for byte into a buffer of the same length. The table is picked by the context's
    // Oem flag, so the same text can map differently under another link.
    ExpMapText(map, t, c.ReserveText(t.size()));
    return c.TextResult();
}

TExpValue Upper(TExpFunction& c) {
    return MapCase(c, ExpUpperMap(c.Context().Oem()));
}
TExpValue Lower(TExpFunction& c) {
    return MapCase(c, ExpLowerMap(c.Context().Oem()));
}

bool IsWordSeparator(unsigned char ch) {
    // NUL, the space and the ASCII punctuation ranges count as separators, apart from the
    // apostrophe (39). Digits and bytes above 127 are not separators. So PROPER("o'neil 1st")
    // gives "O'neil 1st".
    return ch == 0 || (ch >= 32 && ch <= 38) || (ch >= 40 && ch <= 47) || (ch >= 58 && ch <= 64) ||
           (ch >= 91 && ch <= 95) || (ch >= 123 && ch <= 127);
}

TExpValue Proper(TExpFunction& c) {
    const std::string_view t = Text(c, 0);
    const bool oem = c.Context().Oem();
    const unsigned char* upper = ExpUpperMap(oem);
    const unsigned char* lower = ExpLowerMap(oem);
    char* out = c.ReserveText(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const auto ch = static_cast<unsigned char>(t[i]);
        // The test reads the previous source byte, not the mapped output byte.
        const bool first = i == 0 || IsWordSeparator(static_cast<unsigned char>(t[i - 1]));
        out[i] = static_cast<char>(first ? upper[ch] : lower[ch]);
    }
    return c.TextResult();
}

// PADC, PADL and PADR: x as text in a field of width n.
enum class Align { Left, Center, Right };

TExpValue Pad(TExpFunction& c, Align align) {
    // A missing first argument becomes Empty and so raises the same error as an Empty or Unknown
    // value.
    const TExpValue x = c.HasArgument(0) ? c.Argument(0, TExpType::Any) : TExpValue::Empty();
    if (x.type == TExpType::Empty || x.type == TExpType::Unknown)
        throw EDbfExpression(FormatMessage("%s needed for Argument %d of %s", "Value", 1, "Pad"));
    const double width = Num(c, 1);
    char fill = ' ';
    if (c.HasArgument(2)) {
        const TExpValue f = c.Argument(2, TExpType::Any);
        // The fill must be text exactly one byte long; any other type or length raises.
        if (f.type != TExpType::Text || f.text.size() != 1)
            throw EDbfExpression(FormatMessage("A %s value is required but invalid", "Char"));
        fill = f.text[0];
    }
    std::string_view text;
    std::string& scratch = c.Scratch();
    scratch.clear();
    // Booleans become "T" or "F", dates their short date, and numbers their shortest form.
    // Converted text lives in the scratch string. A type outside these branches leaves text empty,
    // which gives a field of fill only.
    if (ExpIsText(x.type)) {
        text = x.text;
    } else if (x.type == TExpType::Boolean) {
        text = x.boolean ? "T" : "F";
    } else if (x.type == TExpType::Date) {
        scratch = TDbfDate::ToShortDate(ExpDayNumber(x.number));
        text = scratch;
    } else if (ExpIsNumeric(x.type)) {
        ExpAppendShortest(scratch, x.number);
        text = scratch;
    }
    const size_t n = TExpContext::Count(width);
    // Text at least as long as the width is returned whole and never cut, so PADL("abcdef",3)
    // gives "abcdef". Argument text is returned as a view. Text built in scratch is copied into
    // the result buffer instead of being returned as a view of the scratch string.
    if (text.size() >= n) {
        if (text.data() != scratch.data()) return TExpValue::Text(text);
        std::copy(text.begin(), text.end(), c.ReserveText(text.size()));
        return c.TextResult();
    }
    char* out = c.ReserveText(n);
    const size_t spare = n - text.size();
    // PADC puts the odd spare byte after the text. Text "ab" at width 5 leaves 3 spare, 1 before
    // and 2 after.
    const size_t before = align == Align::Right ? spare : (align == Align::Center ? spare / 2 : 0);
    std::memset(out, fill, n);
    std::copy(text.begin(), text.end(), out + before);
    return c.TextResult();
}

TExpValue PadC(TExpFunction& c) {
    return Pad(c, Align::Center);
}
TExpValue PadL(TExpFunction& c) {
    // PADL pads on the left, which right-aligns the text; that is why it passes Align::Right.
    return Pad(c, Align::Right);
}
TExpValue PadR(TExpFunction& c) {
    return Pad(c, Align::Left);
}

char SoundexDigit(char ch) {
    switch (ch) {
        case 'B':
        case 'F':
        case 'P':
        case 'V':
            return '1';
        case 'C':
        case 'G':
        case 'J':
        case 'K':
        case 'Q':
        case 'S':
        case 'X':
        case 'Z':
            return '2';
        case 'D':
        case 'T':
            return '3';
        case 'L':
            return '4';
        case 'M':
        case 'N':
            return '5';
        case 'R':
            return '6';
        default:
            return 0;
    }
}

TExpValue Soundex(TExpFunction& c) {
    const std::string_view t = Text(c, 0);
    // The result is always 4 bytes preset to '0', so short codes end in zeros and empty text gives
    // "0000".
    char* out = c.ReserveText(4);
    std::memset(out, '0', 4);
    if (t.empty()) return c.TextResult();
    auto upper = [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; };
    // The first character is kept, uppercased only for a to z, and its own digit does not seed
    // previous. So "Pfister" gives "P123". Bytes with no digit, such as vowels, H, W, Y and
    // non-letters, are skipped without resetting previous. "Robert" gives "R163".
    out[0] = upper(t[0]);
    size_t used = 1;
    char previous = 0;
    for (size_t i = 1; i < t.size() && used < 4; ++i) {
        const char digit = SoundexDigit(upper(t[i]));
        if (digit == 0 || digit == previous) continue;
        out[used++] = digit;
        previous = digit;
    }
    return c.TextResult();
}

TExpValue Space(TExpFunction& c) {
    // The width goes through TExpContext::Count before the blanks are written.
    const size_t n = TExpContext::Count(Num(c, 0));
    std::memset(c.ReserveText(n), ' ', n);
    return c.TextResult();
}

// STRTRAN(c, find [, repl [, start [, count]]]): occurrences are counted from
// the left without overlap; those numbered start to start + count - 1 are
// replaced.
TExpValue StrTran(TExpFunction& c) {
    const std::string_view text = Text(c, 0);
    const std::string_view find = Text(c, 1);
    // The defaults are an empty replacement (matches are removed), start at the first occurrence,
    // and HUGE_VAL as count, which means no limit.
    const std::string_view repl = c.HasArgument(2) ? Text(c, 2) : std::string_view();
    const double start = c.HasArgument(3) ? std::trunc(Num(c, 3)) : 1;
    const double count = c.HasArgument(4) ? std::trunc(Num(c, 4)) : HUGE_VAL;
    // All arguments are read before this test, so type errors raise even when the text or the
    // search string is empty.
    if (text.empty() || find.empty()) return Result(text);
    // A start below 1 counts as 1. A count of 0 or less makes last smaller than first, so nothing
    // is replaced and the original is returned. With start 2 and count 2, occurrences 2 and 3 are
    // replaced.
    const double first = start < 1 ? 1 : start;
    const double last = first + count - 1;  // inclusive

    auto replaced = [&](double number) { return number >= first && number <= last; };
    double number = 0;
    size_t hits = 0;
    // The first pass only counts the replaced hits, so the buffer is sized exactly. The false flag
    // means matches do not overlap, and the scan stops after occurrence number last.
    ExpForEachOccurrence(text, find, false, [&](size_t) {
        ++number;
        if (replaced(number)) ++hits;
        return number < last;
    });
    if (hits == 0) return Result(text);
    // The size is computed in double so a shorter replacement cannot wrap an unsigned value. Text
    // of 10 bytes with 2 hits, replacing 1 byte by 3, gives 14.
    const double length = static_cast<double>(text.size()) +
                          static_cast<double>(hits) *
                              (static_cast<double>(repl.size()) - static_cast<double>(find.size()));
    char* out = c.ReserveText(TExpContext::Count(length));
    size_t from = 0;
    number = 0;
    // Occurrences that are not replaced leave from unchanged, so they are copied as part of the
    // next gap or of the tail.
    ExpForEachOccurrence(text, find, false, [&](size_t pos) {
        ++number;
        if (!replaced(number)) return number < last;
        out = std::copy(text.begin() + from, text.begin() + pos, out);
        out = std::copy(repl.begin(), repl.end(), out);
        from = pos + find.size();
        return number < last;
    });
    // Copies whatever follows the last replaced occurrence.
    std::copy(text.begin() + from, text.end(), out);
    return c.TextResult();
}

}  // namespace

void ExpAddTextFunctions(TExpRegistry& registry) {
    // TRIM and RTRIM are registered to the same function.
    ExpAddBuiltins(registry, {{"ALLTRIM", AllTrim}, {"ASC", Asc},     {"AT", At},
                              {"ATC", Atc},         {"CHR", Chr},     {"LEFT", Left},
                              {"LEN", Len},         {"LOWER", Lower}, {"LTRIM", LTrim},
                              {"PADC", PadC},       {"PADL", PadL},   {"PADR", PadR},
                              {"PROPER", Proper},   {"RIGHT", Right}, {"RTRIM", RTrim},
                              {"SOUNDEX", Soundex}, {"SPACE", Space}, {"STRTRAN", StrTran},
                              {"SUBSTR", Substr},   {"TRIM", RTrim},  {"UPPER", Upper}},
                   true);
}
