#pragma once
// Declared column widths assume a font whose average character is about 5
// pixels wide, like the windows' sizes. With today's wider fonts they grow as the windows do
// (DesignWidth), and never below what the column's title needs. Only the
// declared widths: a layout kept in the placement storage is the user's own.

#include <vector>

#include "ui/grid/GridColumn.h"

class QFontMetrics;
class QString;
class QWidget;

// Widens each declared width (0, the grid's default, is left alone) for the
// font of widget. Call once, on the columns as declared.
void FitColumnsToFont(std::vector<TGridColumn>& columns, const QWidget& widget);

// The sum of the visible columns' declared widths.
int VisibleColumnsWidth(const std::vector<TGridColumn>& columns);

// Narrows widths so that they sum to at most available: the widest columns
// give up room first, down to one common width, and none goes below its
// minimum (so they may still not fit). Widths that fit come back unchanged.
std::vector<int> NarrowToFit(const std::vector<int>& widths, const std::vector<int>& minimums,
                             int available);

// The narrowest a column may be made without cutting a word of its title:
// the title's longest word and the style's margins.
int TitleWordWidth(const TGridColumn& column, const QWidget& widget);

// The room a title's section keeps around its text (the style's margins).
int TitleMargins(const QWidget& widget);

// A title laid out for a section with room pixels for its text: as it
// stands when it fits, else broken into lines at blanks (a word longer than
// the room stays whole on its line).
QString TitleLines(const QString& title, const QFontMetrics& metrics, int room);
