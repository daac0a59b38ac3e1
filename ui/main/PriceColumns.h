#pragma once
// The columns of the main window's price grid: fields, titles, widths, fonts.

#include <vector>

#include "ui/grid/GridColumn.h"

std::vector<TGridColumn> PriceGridColumns();
