#pragma once
// One column of a grid as an export sees it: the field it shows, its title
// and its width on screen. The grid hands over every column, hidden ones too.

#include <string>

struct TExportColumn {
    std::string field;  // field name of the dataset
    std::string title;  // the column's title ("Наименование")
    int width = 0;      // on-screen width in pixels; 0: from the field's display width
};
