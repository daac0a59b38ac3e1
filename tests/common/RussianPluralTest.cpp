// Russian nouns after a number.
#include <gtest/gtest.h>

#include "common/RussianPlural.h"

// A count ending in 1, but not 11, takes the first form; one ending in 2 to 4, but not 12 to 14,
// takes the second; every other count takes the third. The sign is ignored, so -3 behaves as 3.
TEST(RussianPlural, TheFormFollowsTheLastDigitsOfTheCount) {
    const struct {
        int64_t count;
        const char* text;
    } cases[] = {
        {0, "0 позиций"},    {1, "1 позиция"},    {2, "2 позиции"},      {4, "4 позиции"},
        {5, "5 позиций"},    {11, "11 позиций"},  {12, "12 позиций"},    {14, "14 позиций"},
        {21, "21 позиция"},  {22, "22 позиции"},  {25, "25 позиций"},    {101, "101 позиция"},
        {111, "111 позиций"}, {1002, "1002 позиции"}, {-3, "-3 позиции"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountOf(c.count, "позиция", "позиции", "позиций"), c.text) << c.count;
}
