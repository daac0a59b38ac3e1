/*
 * Builds the price grid's column list in display order. Each entry comes from a small helper that
 * sets field, title and width. A few entries then get their own alignment, fonts, colour or
 * visibility before they are appended, so the order of the push_back calls is the order of the
 * columns.
 */
#include "ui/main/PriceColumns.h"

#include <QApplication>

std::vector<TGridColumn> PriceGridColumns() {
    const auto column = [](const char* field, const char* title, int width) {
        TGridColumn c;
        c.fieldName = field;
        c.title = QString::fromUtf8(title);
        c.width = width;
        return c;
    };
    std::vector<TGridColumn> columns;
    columns.push_back(column("ID", "Код", 0));
    columns.push_back(column("ARTICLE", "Артикул", 100));
    columns.push_back(column("NAME", "Наименование", 230));
    columns.push_back(column("COUNTRY", "Страна производитель", 123));
    columns.push_back(column("BOX", "Упаковка", 56));
    TGridColumn rest = column("REST_STR", "Остаток", 57);
    rest.alignment = Qt::AlignCenter;
    // The rest column's font starts from the application font, so only size and weight differ: 10
    // points, bold, drawn in maroon with centred cells and a centred title.
    QFont restFont = QApplication::font();
    restFont.setPointSize(10);
    restFont.setBold(true);
    rest.font = restFont;
    rest.textColor = QColor(128, 0, 0);  // maroon
    rest.titleAlignment = Qt::AlignCenter;
    columns.push_back(rest);
    columns.push_back(column("PRICE_FOR", "Цена", 65));
    TGridColumn order = column("ORDER", "Заказ", 55);
    order.titleAlignment = Qt::AlignCenter;
    QFont bold = QApplication::font();
    bold.setBold(true);
    // Only the title font is set for the order column, not its cell font.
    order.titleFont = bold;
    columns.push_back(order);
    columns.push_back(column("SUM", "Сумма", 65));
    TGridColumn comments = column("COMMENTS", "Информация", 0);
    comments.visible = false;
    columns.push_back(comments);
    TGridColumn image = column("IMAGE", "Фото", 33);
    image.alignment = Qt::AlignCenter;
    columns.push_back(image);
    return columns;
}
