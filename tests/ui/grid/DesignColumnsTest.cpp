// Fitting declared column widths into a narrow grid, and titles broken into
// lines instead of being cut.
#include <gtest/gtest.h>

#include <numeric>

#include <QApplication>
#include <QFontMetrics>

#include "ui/grid/DesignColumns.h"

// Checks the helpers that fit a grid's titles into a narrow grid. NarrowToFit shrinks declared
// widths to an available total, and TitleLines breaks a title into lines at its blanks. With
// widths 100, 230 and 65 and 365 pixels of room, the widest gives first (230 to 200). At 265 the
// two widest shrink together (100 and 100). At 180 a column stops at its minimum and the rest
// share one width (45, 90, 45).
TEST(DesignColumns, NarrowingTakesFromTheWidestFirstAndKeepsTheMinimums) {
    struct TCase {
        const char* what;
        std::vector<int> widths, minimums;
        int available;
        std::vector<int> expected;
    } const cases[] = {
        {"they fit", {100, 230, 65}, {30, 90, 40}, 400, {100, 230, 65}},
        {"only the widest gives", {100, 230, 65}, {30, 90, 40}, 365, {100, 200, 65}},
        {"the two widest meet", {100, 230, 65}, {30, 90, 40}, 265, {100, 100, 65}},
        {"down to a common width", {100, 230, 65}, {30, 90, 40}, 180, {45, 90, 45}},
        {"the minimums hold even when they do not fit", {100, 230, 65}, {30, 90, 40}, 100,
         {30, 90, 40}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> narrowed = NarrowToFit(c.widths, c.minimums, c.available);
        EXPECT_EQ(narrowed, c.expected);
        // The sum check is skipped where the minimums need more than the room: 30+90+40 = 160
        // exceeds 100.
        const int sum = std::accumulate(c.expected.begin(), c.expected.end(), 0);
        const int minimum = std::accumulate(c.minimums.begin(), c.minimums.end(), 0);
        if (minimum <= c.available) {
            EXPECT_LE(sum, c.available);
        }
    }
}

TEST(DesignColumns, ATitleTooWideGoesOntoLinesAtItsBlanks) {
    const QFontMetrics metrics(QApplication::font());
    const QString title = QStringLiteral("Страна производитель");
    const int whole = metrics.horizontalAdvance(title);
    const int word = metrics.horizontalAdvance(QStringLiteral("производитель"));
    EXPECT_EQ(TitleLines(title, metrics, whole), title);
    // One pixel short of the whole title forces the break.
    EXPECT_EQ(TitleLines(title, metrics, whole - 1), QStringLiteral("Страна\nпроизводитель"));
    // A word longer than the room stays whole.
    EXPECT_EQ(TitleLines(title, metrics, word / 2), QStringLiteral("Страна\nпроизводитель"));
    EXPECT_EQ(TitleLines(QStringLiteral("Код"), metrics, 2), QStringLiteral("Код"));
}
