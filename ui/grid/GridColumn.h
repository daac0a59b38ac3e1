#pragma once
// One declared column of a search grid: which field it shows and how. A grid
// with declared columns shows exactly these, in this order (the user may move
// and resize them, and the layout storage keeps that); a grid without them
// shows every visible field of the dataset.

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>
#include <string>
#include <utility>

struct TGridColumn {
    TGridColumn() = default;
    TGridColumn(std::string field, QString caption = {}, int pixels = 0)
        : fieldName(std::move(field)), title(std::move(caption)), width(pixels) {}

    // Field name; looked up ignoring case when the dataset opens. A column
    // whose field is missing stays empty.
    std::string fieldName;
    // Title text; the field's display label when empty.
    QString title;
    // Width in pixels; 0 or less gives the grid's default.
    int width = 0;
    bool visible = true;
    // Alignment of the cell text and of the title text; the cell text
    // follows the field's own alignment when not given.
    std::optional<Qt::Alignment> alignment;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Font and colour of the cell text, and the title's font; the grid's
    // own when not given.
    std::optional<QFont> font;
    std::optional<QColor> textColor;
    std::optional<QFont> titleFont;
};
