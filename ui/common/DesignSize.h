#pragma once
// Window sizes were laid out for a small 8-point system font; today's desktop
// fonts are wider, and a window kept at its design size cuts off its grid's
// columns and its status panels. The design size grows with the font's
// average character width (about 5 pixels in the design), within the free
// area of the window's screen.

#include <QSize>

class QWidget;

QSize DesignSize(const QWidget& window, QSize design);

// A width laid out for the design font (a grid column's), grown alike; not
// bounded by the screen.
int DesignWidth(const QWidget& widget, int design);
