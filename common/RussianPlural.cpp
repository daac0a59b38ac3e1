/*
 * Picks the Russian noun form for a count from its last two digits, ignoring the sign.
 */
#include "common/RussianPlural.h"

std::string_view RussianPlural(int64_t count, std::string_view one, std::string_view few,
                               std::string_view many) {
    const int64_t n = (count < 0 ? -count : count) % 100;
    // The teens override the last digit: 112 gives many, while 121 gives one.
    if (n >= 11 && n <= 14) return many;
    switch (n % 10) {
        case 1:
            return one;
        case 2:
        case 3:
        case 4:
            return few;
        default:
            return many;
    }
}

std::string CountOf(int64_t count, std::string_view one, std::string_view few, std::string_view many) {
    // The sign stays in the printed number.
    std::string text = std::to_string(count);
    text += ' ';
    text += RussianPlural(count, one, few, many);
    return text;
}
