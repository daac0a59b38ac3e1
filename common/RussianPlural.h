#pragma once
// Russian nouns after a number: "1 позиция", "4 позиции", "5 позиций",
// "21 позиция", "12 позиций".

#include <cstdint>
#include <string>
#include <string_view>

// The form of the noun for the count: one (1, 21, 101 ...), few (2-4, 22-24
// ...) or many (0, 5-20, 25-30 ...).
std::string_view RussianPlural(int64_t count, std::string_view one, std::string_view few,
                               std::string_view many);

// The count, a blank and the noun in its form ("3 секунды").
std::string CountOf(int64_t count, std::string_view one, std::string_view few, std::string_view many);
