// The case maps' handling of blank padding: the unpadded length found a word
// at a time, and mapped text that copies the padding, against plain loops.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/expr/ExpCaseMap.h"

namespace {

size_t PlainUnpaddedLength(const std::string& text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return n;
}

TEST(ExpCaseMapTest, PaddingIsFoundAndCopiedAtEveryLengthAndPosition) {
    std::mt19937 random(1251);
    const unsigned char* upper = ExpUpperMap(true);
    for (size_t length = 0; length <= 70; ++length) {
        for (size_t last = 0; last <= length; ++last) {
            for (bool lone : {false, true}) {
                // Text up to `last`, blanks after; inner blanks and other low
                // codes (which are not padding) included, or one lone letter.
                std::string text(length, ' ');
                for (size_t i = 0; i < last && !lone; ++i) {
                    const char pool[] = {'a', ' ', '\t', '\xA0', '\xE0', 'Z', '\0'};
                    text[i] = pool[random() % 7];
                }
                if (last > 0) text[last - 1] = 'x';
                ASSERT_EQ(ExpUnpaddedLength(text), PlainUnpaddedLength(text))
                    << length << "/" << last;
                std::string mapped(length, '?');
                ExpMapText(upper, text, mapped.data());
                std::string expected(length, '?');
                for (size_t i = 0; i < length; ++i)
                    expected[i] = static_cast<char>(upper[static_cast<unsigned char>(text[i])]);
                ASSERT_EQ(mapped, expected) << length << "/" << last;
            }
        }
    }
}

}  // namespace
