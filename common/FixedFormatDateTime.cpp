// The date and time half of FixedFormat.
#include <cmath>

#include "common/Exceptions.h"
#include "common/FixedFormat.h"

namespace FixedFormat {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Pads with leading zeros up to `width` but never cuts: a year of five digits stays whole with
// width 4.
void AppendNumber(std::string& out, int value, int width) {
    std::string digits = IntToStr(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<size_t>(width) - digits.size(), '0');
    out += digits;
}

bool IsTimeZero(const TDateTimeParts& p) {
    return p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0;
}

// Walks the format one token at a time: a quoted text, or a run of one letter in any case whose
// length picks the field and its width. For "dd.mm.yyyy" the runs are "dd", ".", "mm", ".",
// "yyyy"; the dots fall to the default and are copied.
void AppendFormatted(std::string& out, std::string_view format, const TDateTimeParts& p) {
    // The last letter token seen in this call; only an 'h' before an 'm' run turns it into
    // minutes, and since ':' is no letter "h:mm" still reads minutes. Nested calls keep their own,
    // so "tmm" gives a month.
    char lastLetter = 0;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char token = Lower(c);
        if (c == '"' || c == '\'') {
            // A quote without its partner takes the rest of the format as text.
            const size_t close = format.find(c, i + 1);
            const size_t end = close == std::string_view::npos ? format.size() : close;
            out += format.substr(i + 1, end - i - 1);
            i = end == format.size() ? end : end + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < format.size() && Lower(format[i + run]) == token) ++run;
        switch (token) {
            case 'd':
                // Five or more d's give the short date; runs of three or four act as two.
                if (run >= 5)
                    AppendFormatted(out, ShortDateFormat, p);
                else
                    AppendNumber(out, p.day, run == 1 ? 1 : 2);
                break;
            case 'm':
                if (lastLetter == 'h')
                    AppendNumber(out, p.minute, run == 1 ? 1 : 2);
                else
                    AppendNumber(out, p.month, run == 1 ? 1 : 2);
                break;
            case 'y':
                // Two or fewer y's give the year modulo 100 with two digits; any longer run gives
                // at least four digits.
                if (run <= 2)
                    AppendNumber(out, p.year % 100, 2);
                else
                    AppendNumber(out, p.year, 4);
                break;
            case 'h':
                AppendNumber(out, p.hour, run == 1 ? 1 : 2);
                break;
            case 'n':
                AppendNumber(out, p.minute, run == 1 ? 1 : 2);
                break;
            case 's':
                AppendNumber(out, p.second, run == 1 ? 1 : 2);
                break;
            case 'z':
                // Only three or more z's pad to three digits; "zz" acts as "z".
                AppendNumber(out, p.msec, run >= 3 ? 3 : 1);
                break;
            case 't':
                AppendFormatted(out, run == 1 ? ShortTimeFormat : LongTimeFormat, p);
                break;
            case 'c':
                // Each repeated 'c' repeats the whole date and time.
                for (size_t k = 0; k < run; ++k) {
                    AppendFormatted(out, ShortDateFormat, p);
                    if (!IsTimeZero(p)) {
                        out += ' ';
                        AppendFormatted(out, LongTimeFormat, p);
                    }
                }
                break;
            case '/':
                out.append(run, DateSeparator);
                break;
            case ':':
                out.append(run, TimeSeparator);
                break;
            default:
                // Any other character, with its run, is copied as it stands.
                out.append(format.substr(i, run));
                break;
        }
        if (token >= 'a' && token <= 'z') lastLetter = token;
        i += run;
    }
}

// A cursor over the text being read.
struct Scanner {
    std::string_view text;
    size_t pos = 0;

    bool AtEnd() const { return pos == text.size(); }
    bool Char(char c) {
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Up to nine decimal digits; `digits` gets their count.
    bool Number(int& value, int* digits = nullptr) {
        size_t n = 0;
        value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && n < 9) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++n;
        }
        if (digits) *digits = static_cast<int>(n);
        // A tenth digit still present makes the number false, so no value above 999999999 can
        // overflow int; `digits` is set even on failure.
        return n > 0 && !(pos < text.size() && text[pos] >= '0' && text[pos] <= '9');
    }
    size_t Blanks() {
        const size_t start = pos;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        return pos - start;
    }
};

bool ScanDate(Scanner& s, TDateTime& value) {
    int day, month, year, yearDigits = 0;
    if (!s.Number(day) || !s.Char(DateSeparator) || !s.Number(month)) return false;
    const int currentYear = DecodeDateTime(Today()).year;
    if (s.Char(DateSeparator)) {
        // A year of one or two digits gets the hundreds of the current year added, so "24" lands
        // in the current century, while "024" has three digits and stays year 24.
        if (!s.Number(year, &yearDigits)) return false;
        // The two-digit-year window is 0: such a year lies in the current century.
        if (yearDigits <= 2) year += currentYear / 100 * 100;
    } else {
        // Without a second separator the year is the current one, so "d.m" is read.
        year = currentYear;
    }
    // Out-of-range parts are left to TryEncodeDate, whose false is returned as is.
    return TryEncodeDate(year, month, day, value);
}

bool ScanTime(Scanner& s, TDateTime& value) {
    int hour, minute, second = 0, msec = 0;
    if (!s.Number(hour) || !s.Char(TimeSeparator) || !s.Number(minute)) return false;
    if (s.Char(TimeSeparator)) {
        if (!s.Number(second)) return false;
        // Milliseconds follow only seconds: "h:m:s.z" is read, but in "h:m.z" the '.' stays unread
        // and the caller's end check fails.
        if (s.Char(DecimalSeparator) && !s.Number(msec)) return false;
    }
    return TryEncodeTime(hour, minute, second, msec, value);
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value) {
    const TDateTimeParts parts = DecodeDateTime(value);
    std::string out;
    AppendFormatted(out, format, parts);
    return out;
}

std::string DateToStr(TDateTime value) {
    return FormatDateTime(ShortDateFormat, value);
}

std::string TimeToStr(TDateTime value) {
    return FormatDateTime(LongTimeFormat, value);
}

std::string DateTimeToStr(TDateTime value) {
    return FormatDateTime("c", value);
}

bool TryStrToDate(std::string_view text, TDateTime& value) {
    Scanner s{text};
    s.Blanks();
    TDateTime date;
    if (!ScanDate(s, date)) return false;
    s.Blanks();
    if (!s.AtEnd()) return false;
    value = date;
    return true;
}

bool TryStrToTime(std::string_view text, TDateTime& value) {
    Scanner s{text};
    s.Blanks();
    TDateTime time;
    if (!ScanTime(s, time)) return false;
    s.Blanks();
    if (!s.AtEnd()) return false;
    value = time;
    return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
    Scanner s{text};
    s.Blanks();
    TDateTime date, time = 0;
    // A text that does not start with a date is read again from its start as a time alone.
    if (!ScanDate(s, date)) return TryStrToTime(text, value);
    // A time must be parted from the date by at least one blank; a date followed only by blanks
    // has time zero.
    const bool separated = s.Blanks() > 0;
    if (!s.AtEnd()) {
        if (!separated || !ScanTime(s, time)) return false;
        s.Blanks();
        if (!s.AtEnd()) return false;
    }
    // Before 30.12.1899 the whole days count backwards, the time forwards.
    value = date < 0 ? date - time : date + time;
    return true;
}

TDateTime StrToDate(std::string_view text) {
    TDateTime value;
    if (!TryStrToDate(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid date");
    return value;
}

TDateTime StrToTime(std::string_view text) {
    TDateTime value;
    if (!TryStrToTime(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid time");
    return value;
}

TDateTime StrToDateTime(std::string_view text) {
    TDateTime value;
    if (!TryStrToDateTime(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
    return value;
}

}  // namespace FixedFormat
