/*
 * Paints the grid's small pictures into a transparent pixmap that is 16 x 16 logical pixels,
 * scaled by the device pixel ratio, so the vector shapes stay sharp on dense screens. Indexes 0
 * and 1 draw a filled arrow and index 2 draws the sheet with a landscape. Any other index returns
 * the empty transparent pixmap.
 */
#include "ui/main/GridImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// The seven points trace a shaft 4 wide and a head 11 wide. The up arrow mirrors the down one
// about y = 8, and the outline is a darker shade of the fill.
void DrawArrow(QPainter& p, bool down, const QColor& colour) {
    QPolygonF arrow;
    if (down)
        arrow << QPointF(6, 2) << QPointF(10, 2) << QPointF(10, 8) << QPointF(13.5, 8)
              << QPointF(8, 14) << QPointF(2.5, 8) << QPointF(6, 8);
    else
        arrow << QPointF(6, 14) << QPointF(10, 14) << QPointF(10, 8) << QPointF(13.5, 8)
              << QPointF(8, 2) << QPointF(2.5, 8) << QPointF(6, 8);
    p.setPen(QPen(colour.darker(140), 0.8));
    p.setBrush(colour);
    p.drawPolygon(arrow);
}

void DrawPhoto(QPainter& p) {
    // A sheet with a folded corner holding a small landscape.
    QPainterPath sheet;
    sheet.moveTo(2.5, 1.5);
    sheet.lineTo(10.5, 1.5);
    sheet.lineTo(13.5, 4.5);
    sheet.lineTo(13.5, 14.5);
    sheet.lineTo(2.5, 14.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
    p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 130, 220));
    p.drawRect(QRectF(4, 6, 8, 7));
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(6.3, 8.2), 1.2, 1.2);
    p.setBrush(QColor(60, 160, 70));
    QPolygonF hill;
    hill << QPointF(4, 13) << QPointF(7.5, 9) << QPointF(9.5, 11) << QPointF(10.5, 10)
         << QPointF(12, 13);
    p.drawPolygon(hill);
}

}  // namespace

QPixmap GridImage(int index, qreal devicePixelRatio) {
    // A zero or negative ratio falls back to 1, so the pixmap size stays positive.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
        case 0: DrawArrow(p, true, QColor(0, 160, 0)); break;
        case 1: DrawArrow(p, false, QColor(220, 0, 0)); break;
        case 2: DrawPhoto(p); break;
        default: break;
    }
    return pixmap;
}
