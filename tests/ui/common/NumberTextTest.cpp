// Numbers on screen in the Russian way, and the plain numbers of the tables
// and the data module's sentences turned into it.
#include <gtest/gtest.h>

#include "ui/common/NumberText.h"

namespace {

// The text with a no-break space where "_" stands (the thousands separator).
QString R(const char* text) {
    return QString::fromUtf8(text).replace(QLatin1Char('_'), QChar(0x00A0));
}

}  // namespace

TEST(NumberText, PlainNumbersBecomeRussian) {
    const struct {
        const char* plain;
        const char* shown;
    } cases[] = {
        {"8622.35", "8_622,35"},   {"431374.54", "431_374,54"}, {"0.00", "0,00"},
        {"-12345.6", "-12_345,6"}, {"-0.50", "-0,50"},          {"999", "999"},
        {"1500", "1_500"},         {"", ""},                    {"12.3.4", "12.3.4"},
        {"abc", "abc"},            {"1e5", "1e5"},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalNumber(QString::fromUtf8(c.plain)), R(c.shown)) << c.plain;
    EXPECT_EQ(NumberText(9484.591, 2), R("9_484,59"));
}

TEST(NumberText, NumbersInsideASentence) {
    const struct {
        const char* plain;
        const char* shown;
    } cases[] = {
        {"Сумма: 431374.54 р.", "Сумма: 431_374,54 р."},
        {"Сумма: 0.00 р.", "Сумма: 0,00 р."},
        {"1234 позиции", "1_234 позиции"},
        {"Позиций: 5", "Позиций: 5"},
        {"Прайс-лист: 01.01.2001", "Прайс-лист: 01.01.2001"},
        {"Версия 3.5.7", "Версия 3.5.7"},
        {"Заказ № A1234", "Заказ № A1234"},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalNumbersIn(QString::fromUtf8(c.plain)), R(c.shown)) << c.plain;
}
