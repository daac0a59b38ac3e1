#pragma once
// Dates in expressions: reading date texts (CTOD and {date literals}) and
// turning numeric-family values back into day numbers.

#include <cstdint>
#include <string_view>

// Reads eight digits as year, month and day, anything else as the short date
// "dd.mm.yyyy". Blanks around the text are ignored; an empty text gives
// false with `empty` set. A text that is no date raises EDbfExpression
// "'%s' is not a valid date".
bool ExpParseDate(std::string_view text, int32_t& julian, bool& empty);

// The day number a Date value holds; 0 (the empty date) for "no date" and
// for values no calendar date has.
int32_t ExpDayNumber(double value);
