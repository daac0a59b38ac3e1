// The small rules of the main window: client panels, cell colours, the
// price-list freshness text.
#include <gtest/gtest.h>

#include "common/FileHelpers.h"
#include "common/FixedFormat.h"
#include "tests/store/StoreTestSupport.h"
#include "ui/main/CellColours.h"
#include "ui/main/ClientPanels.h"
#include "ui/main/PriceFreshness.h"

// The three panel texts and three widths both come from one terms record: the sign of the first
// field picks the word, "Наценка" when it is positive and "Скидка" with the absolute value for
// zero or below. Each of the three flags zeroes widths: the first flag zeroes both the first and
// the second width, the second zeroes the second, the third zeroes the third.
TEST(ClientPanels, TextsAndWidths) {
    struct Case {
        TClientTerms terms;
        std::array<std::string, 3> texts;
        std::array<int, 3> widths;
    };
    const Case cases[] = {
        {{5, 30, 20, false, false, false}, {"Наценка: 5%", "Отсрочка: 30", "Розн. наценка: 20%"}, {90, 110, 120}},
        {{-3, 0, 0, false, true, false}, {"Скидка: 3%", "Отсрочка: 0", "Розн. наценка: 0%"}, {90, 0, 120}},
        {{0, 7, 1, true, false, false}, {"Скидка: 0%", "Отсрочка: 7", "Розн. наценка: 1%"}, {0, 0, 120}},
        {{1, 1, 1, false, false, true}, {"Наценка: 1%", "Отсрочка: 1", "Розн. наценка: 1%"}, {90, 110, 0}},
    };
    // The first text goes into the failure message, so a failing case can be told apart.
    for (const Case& c : cases) {
        EXPECT_EQ(ClientPanelTexts(c.terms), c.texts) << c.texts[0];
        EXPECT_EQ(ClientPanelWidths(c.terms), c.widths) << c.texts[0];
    }
}

TEST(CellColours, NewTypedAndHighlightedRows) {
    // Colours are BGR, so 0x0000FF is red and 0xD77800 is the blue-orange highlight written
    // byte-reversed.
    const uint32_t highlight = 0xD77800;  // the system highlight (BGR)
    const TCellColours plain{0x000000, 0xFFFFFF};
    const TCellColours lit{0xFFFFFF, highlight};
    const TTypeColours type{0x0000FF, 0x00FFFF};  // red on yellow
    struct Case {
        const char* what;
        TCellColours base;
        bool isNew;
        std::optional<TTypeColours> type;
        bool highlighted;
        TCellColours expected;
    };
    // For a new row the type is ignored: the text is green 0x008000 and the back stays the base's,
    // even when a type is given. A highlighted typed row takes the complement of both type
    // colours: 0xFFFFFF - 0x0000FF = 0xFFFF00 and 0xFFFFFF - 0x00FFFF = 0xFF0000.
    const Case cases[] = {
        {"plain row", plain, false, std::nullopt, false, plain},
        {"new row: green text", plain, true, type, false, {0x008000, 0xFFFFFF}},
        {"typed row", plain, false, type, false, {0x0000FF, 0x00FFFF}},
        {"current typed row: complement", lit, false, type, true, {0xFFFF00, 0xFF0000}},
        {"current plain row keeps the highlight", lit, false, std::nullopt, true, lit},
        {"current new row keeps the highlight, green text", lit, true, std::nullopt, true, {0x008000, highlight}},
    };
    for (const Case& c : cases) {
        const TCellColours got = GridCellColours(c.base, c.isNew, c.type, c.highlighted, highlight);
        EXPECT_EQ(got.font, c.expected.font) << c.what;
        EXPECT_EQ(got.back, c.expected.back) << c.what;
    }
    // The last check fixes the result for an input beyond 24 bits, 0x1000000, at 1.
    EXPECT_EQ(ComplementColour(0xFFFFFF), 0u);
    EXPECT_EQ(ComplementColour(0), 0xFFFFFFu);
    EXPECT_EQ(ComplementColour(0x1000000), 1u);
}

TEST(PriceFreshness, OldMissingAndTodaysFiles) {
    TStoreFolder folder;
    const auto file = folder / "price.dbf";
    EXPECT_EQ(PriceFreshnessText(file, Today()), "Прайс-лист не найден.");
    WriteFileBytes(file, "x");
    EXPECT_EQ(PriceFreshnessText(file, Today()), "");
    // Today() - 1 + 0.99 is yesterday at about 23:45, so any moment of the previous day counts as
    // outdated, and the text shows only that date.
    ASSERT_TRUE(SetFileDateOf(file, Today() - 1 + 0.99));
    EXPECT_EQ(PriceFreshnessText(file, Today()),
              "Прайс-лист устарел: " + FixedFormat::DateToStr(Today() - 1));
}
