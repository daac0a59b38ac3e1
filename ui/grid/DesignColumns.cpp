#include "ui/grid/DesignColumns.h"

#include <algorithm>

#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include "ui/common/DesignSize.h"

void FitColumnsToFont(std::vector<TGridColumn>& columns, const QWidget& widget) {
    // Room around a title inside its section: the style's margins.
    const int padding = 2 * widget.style()->pixelMetric(QStyle::PM_HeaderMargin) + 2;
    for (TGridColumn& column : columns) {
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
