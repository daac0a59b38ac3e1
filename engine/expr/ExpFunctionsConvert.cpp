// The conversion functions of the global registry: numbers and dates to text
// and back.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/text/DbfDate.h"
#include "engine/expr/ExpDateText.h"
#include "engine/expr/ExpFunctions.h"
#include "engine/expr/ExpNumberFormat.h"
#include "engine/expr/ExpTextCompare.h"
#include "engine/expr/ExpUserLink.h"

namespace {

double Num(TExpFunction& call, size_t index) {
    return call.Argument(index, TExpType::Number).number;
}

int32_t Day(TExpFunction& call, size_t index) {
    return ExpDayNumber(call.Argument(index, TExpType::Date).number);
}

TExpValue Copy(TExpFunction& c, std::string_view text) {
    std::copy(text.begin(), text.end(), c.ReserveText(text.size()));
    return c.TextResult();
}

TExpValue Ctod(TExpFunction& c) {
    int32_t julian = 0;
    bool empty = false;
    if (!ExpParseDate(c.Argument(0, TExpType::Text).text, julian, empty))
        return TExpValue::Numeric(kExpNoDate, TExpType::Date);
    return TExpValue::Numeric(julian, TExpType::Date);
}

TExpValue Date(TExpFunction&) {
    return TExpValue::Numeric(TDbfDate::Today(), TExpType::Date);
}

TExpValue Dow(TExpFunction& c) {
    return TExpValue::Numeric(TDbfDate::DayOfWeek(Day(c, 0)));
}

TExpValue Dtos(TExpFunction& c) {
    return Copy(c, TDbfDate::ToDtos(Day(c, 0)));
}

TExpValue Dtoc(TExpFunction& c) {
    const int32_t day = Day(c, 0);
    if (c.HasArgument(1)) {
        const TExpValue form = c.Argument(1, TExpType::Any);
        if (ExpIsNumeric(form.type) && form.number == 1) return Copy(c, TDbfDate::ToDtos(day));
    }
    return Copy(c, TDbfDate::ToShortDate(day));
}

// An optional numeric argument: honoured only when given as a number.
double Optional(TExpFunction& c, size_t index, double fallback) {
    if (!c.HasArgument(index)) return fallback;
    const TExpValue v = c.Argument(index, TExpType::Any);
    return ExpIsNumeric(v.type) ? std::trunc(v.number) : fallback;
}

// STR and STRZERO: right-aligned in the width, asterisks when it does not fit.
TExpValue FormatNumber(TExpFunction& c, bool zeros) {
    const double value = Num(c, 0);
    const int defaultWidth = c.Context().link != nullptr ? c.Context().link->StrWidth() : 10;
    const size_t width = TExpContext::Count(Optional(c, 1, defaultWidth));
    const double decimalsWanted = Optional(c, 2, 0);
    // More decimals than the width never fit; the cap keeps the work bounded.
    const int decimals =
        decimalsWanted > 0 ? static_cast<int>(std::fmin(decimalsWanted, double(width) + 1)) : 0;
    std::string& digits = c.Scratch();
    digits.clear();
    const bool fits = ExpAppendFixed(digits, value, decimals) && digits.size() <= width;
    char* out = c.ReserveText(width);
    if (!fits) {
        std::memset(out, '*', width);
        return c.TextResult();
    }
    const size_t pad = width - digits.size();
    std::memset(out, zeros ? '0' : ' ', pad);
    std::copy(digits.begin(), digits.end(), out + pad);
    if (zeros && pad > 0 && digits[0] == '-') {
        // The sign goes in front of the zeros: "-005", not "00-5".
        out[0] = '-';
        out[pad] = '0';
    }
    return c.TextResult();
}

TExpValue Str(TExpFunction& c) {
    return FormatNumber(c, false);
}
TExpValue StrZero(TExpFunction& c) {
    return FormatNumber(c, true);
}

// VAL: a decimal number with "." or "," as separator and an optional
// exponent, blanks around it allowed; anything else is 0.
TExpValue Val(TExpFunction& c) {
    std::string_view t = ExpTrimLeft(ExpTrimRight(c.Argument(0, TExpType::Text).text));
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::string& text = c.Scratch();
    text.assign(t.substr(0, 400));
    if (text.size() != t.size()) return TExpValue::Numeric(0);
    bool digit = false, point = false, exponent = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char& ch = text[i];
        if (ch >= '0' && ch <= '9') {
            digit = true;
        } else if ((ch == '.' || ch == ',') && !point && !exponent) {
            ch = '.';
            point = true;
        } else if ((ch == 'e' || ch == 'E') && digit && !exponent) {
            exponent = true;
        } else if (ch == '-' && (i == 0 || text[i - 1] == 'e' || text[i - 1] == 'E')) {
        } else if (ch == '+' && i > 0 && (text[i - 1] == 'e' || text[i - 1] == 'E')) {
        } else {
            return TExpValue::Numeric(0);
        }
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) value = 0;
    return TExpValue::Numeric(value);
}

}  // namespace

void ExpAddConvertFunctions(TExpRegistry& registry) {
    // DATE reads the clock, CTOD and DTOC the date format.
    ExpAddBuiltins(registry, {{"CTOD", Ctod}, {"DATE", Date}, {"DTOC", Dtoc}});
    ExpAddBuiltins(registry,
                   {{"DOW", Dow}, {"DTOS", Dtos}, {"STR", Str}, {"STRZERO", StrZero}, {"VAL", Val}},
                   true);
}
