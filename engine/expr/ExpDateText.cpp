/*
 * Parses date texts after trimming bytes at or below a blank, and clamps numbers to day numbers
 * that fall within the calendar range.
 */
#include "engine/expr/ExpDateText.h"

#include <cmath>
#include <string>

#include "engine/text/DbfDate.h"
#include "engine/base/Exception.h"

bool ExpParseDate(std::string_view text, int32_t& julian, bool& empty) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    empty = text.empty();
    if (empty) return false;
    // The DTOS form is chosen only for exactly eight characters, all of them digits. Every other
    // text goes to the short-date parser.
    bool digits = text.size() == 8;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (digits ? TDbfDate::FromDtos(text, julian) : TDbfDate::FromShortDate(text, julian))
        return true;
    // Quotes at most 100 bytes of the trimmed text, which keeps the message short.
    throw EDbfExpression("'" + std::string(text.substr(0, 100)) + "' is not a valid date");
}

int32_t ExpDayNumber(double value) {
    // Beyond 1 January 1 and 31 December 9999 no calendar date exists.
    if (!(value >= 1721426 && value <= 5373484)) return TDbfDate::kEmpty;
    // The floor drops any fraction of a day, such as a time part.
    return static_cast<int32_t>(std::floor(value));
}
