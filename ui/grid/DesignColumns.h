#pragma once
// Declared column widths assume a font whose average character is about 5
// pixels wide, like the windows' sizes. With today's wider fonts they grow as the windows do
// (DesignWidth), and never below what the column's title needs. Only the
// declared widths: a layout kept in the placement storage is the user's own.

#include <vector>

#include "ui/grid/GridColumn.h"

class QWidget;

// Widens each declared width (0, the grid's default, is left alone) for the
// font of widget. Call once, on the columns as declared.
void FitColumnsToFont(std::vector<TGridColumn>& columns, const QWidget& widget);

// The sum of the visible columns' declared widths.
int VisibleColumnsWidth(const std::vector<TGridColumn>& columns);
