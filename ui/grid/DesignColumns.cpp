/*
 * Fits declared grid column widths to a widget's font and narrows a set of widths to the room
 * available. FitColumnsToFont scales widths with DesignWidth and never leaves less than the title
 * needs. NarrowToFit searches for the widest common cap that fits, with per-column minimums.
 * TitleLines breaks a title into lines for a given room.
 */
#include "ui/grid/DesignColumns.h"

#include <algorithm>

#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include "ui/common/DesignSize.h"

namespace {

// Each width is cut to the cap, but not below its minimum nor above itself; e.g. widths {100, 40},
// minimums {30, 30} and cap 50 give 50 + 40 = 90.
int NarrowedSum(const std::vector<int>& widths, const std::vector<int>& minimums, int cap) {
    int total = 0;
    for (size_t i = 0; i < widths.size(); ++i)
        total += std::min(widths[i], std::max(cap, minimums[i]));
    return total;
}

}  // namespace

int TitleMargins(const QWidget& widget) {
    return 2 * widget.style()->pixelMetric(QStyle::PM_HeaderMargin) + 2;
}

QString TitleLines(const QString& title, const QFontMetrics& metrics, int room) {
    // A title that fits comes back untouched. Otherwise words are filled into lines greedily, and
    // each line holds at least one word.
    if (metrics.horizontalAdvance(title) <= room) return title;
    QStringList lines;
    QString line;
    for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > room) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

void FitColumnsToFont(std::vector<TGridColumn>& columns, const QWidget& widget) {
    const int padding = TitleMargins(widget);
    for (TGridColumn& column : columns) {
        // Widths of 0 or less stay as they are.
        if (column.width <= 0) continue;
        const QFontMetrics metrics(column.titleFont ? *column.titleFont : widget.font());
        column.width = std::max(DesignWidth(widget, column.width),
                                metrics.horizontalAdvance(column.title) + padding);
    }
}

int VisibleColumnsWidth(const std::vector<TGridColumn>& columns) {
    int total = 0;
    for (const TGridColumn& column : columns)
        if (column.visible) total += std::max(column.width, 0);
    return total;
}

std::vector<int> NarrowToFit(const std::vector<int>& widths, const std::vector<int>& minimums,
                             int available) {
    int total = 0;
    for (int width : widths) total += width;
    // Widths and minimums of different lengths come back unchanged.
    if (total <= available || widths.size() != minimums.size()) return widths;
    // The widest common width (cap) at which the columns fit: the sum only
    // grows with the cap.
    int low = 0;
    int high = *std::max_element(widths.begin(), widths.end());
    while (low < high) {
        // Rounding up keeps low = cap moving. For example, widths {120, 80, 40}, minimums 30 and
        // available 180 settle on cap 70 (70 + 70 + 40 = 180), giving {70, 70, 40].
        const int cap = (low + high + 1) / 2;
        if (NarrowedSum(widths, minimums, cap) <= available) {
            low = cap;
        } else {
            high = cap - 1;
        }
    }
    std::vector<int> narrowed(widths.size());
    for (size_t i = 0; i < widths.size(); ++i)
        narrowed[i] = std::min(widths[i], std::max(low, minimums[i]));
    return narrowed;
}

int TitleWordWidth(const TGridColumn& column, const QWidget& widget) {
    const QFontMetrics metrics(column.titleFont ? *column.titleFont : widget.font());
    int widest = 0;
    // An empty title gives only the margins.
    for (const QString& word : column.title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest + TitleMargins(widget);
}
