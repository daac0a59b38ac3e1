#include "ui/common/DesignSize.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QSize DesignSize(const QWidget& window, QSize design) {
    constexpr double kDesignCharWidth = 5.0;
    const double scale =
        std::clamp(window.fontMetrics().averageCharWidth() / kDesignCharWidth, 1.0, 2.0);
    QSize size(qRound(design.width() * scale), qRound(design.height() * scale));
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize room = screen->availableGeometry().size() * 0.95;
        size = size.boundedTo(room).expandedTo(design.boundedTo(room));
    }
    return size;
}
