/*
 * Grows layout sizes given in design pixels by the widget font's average character width over 5
 * pixels, kept within 1 to 2; a window's size is further capped at 95% of its screen's free area.
 */
#include "ui/common/DesignSize.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

double DesignScale(const QWidget& widget) {
    constexpr double kDesignCharWidth = 5.0;
    // Average widths 8, 4 and 12 give 1.6, 1.0 and 2.0.
    return std::clamp(widget.fontMetrics().averageCharWidth() / kDesignCharWidth, 1.0, 2.0);
}

}  // namespace

int DesignWidth(const QWidget& widget, int design) {
    return qRound(design * DesignScale(widget));
}

QSize DesignSize(const QWidget& window, QSize design) {
    const double scale = DesignScale(window);
    QSize size(qRound(design.width() * scale), qRound(design.height() * scale));
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize room = screen->availableGeometry().size() * 0.95;
        // The cap never shrinks below the design size itself, as far as the free area allows.
        size = size.boundedTo(room).expandedTo(design.boundedTo(room));
    }
    return size;
}
