#pragma once
// Window sizes are declared for a font whose average character is about 5
// pixels wide; today's desktop fonts are wider, and a window kept at its design size cuts off its grid's
// columns and its status panels. The design size grows with the font's
// average character width (about 5 pixels in the design), within the free
// area of the window's screen.

#include <QSize>

class QWidget;

QSize DesignSize(const QWidget& window, QSize design);

// A width laid out for the design font (a grid column's), grown alike; not
// bounded by the screen.
int DesignWidth(const QWidget& widget, int design);
