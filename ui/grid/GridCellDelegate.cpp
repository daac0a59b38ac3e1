/*
 * Paints every data cell of a search grid itself, in a fixed order: base colours from selection
 * and focus, the owner's OnGetCellParams adjustments, the text, the owner's OnDrawColumnCell
 * drawing, then a dotted focus frame. Owner hooks run only while the model has put the dataset on
 * the cell's row through PositionForRead. That position is undone by RestorePosition once both
 * hooks are done. An exception from a hook goes to the model's Report and painting carries on.
 */
#include "ui/grid/GridCellDelegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/grid/DataSetTableModel.h"
#include "ui/grid/SearchDBGrid.h"

QString FittedCellText(const QString& text, Qt::Alignment alignment,
                       const QFontMetrics& metrics, int width) {
    // Only right-aligned text that overflows is elided, from the left, so the visible characters
    // are the trailing (low-order) digits after an ellipsis. Left or centred text, and any text
    // that fits, comes back unchanged and the painter clips it.
    if (!(alignment & Qt::AlignRight) || metrics.horizontalAdvance(text) <= width) return text;
    return metrics.elidedText(text, Qt::ElideLeft, width);
}

TGridCellDelegate::TGridCellDelegate(TSearchDBGrid& grid)
    : QStyledItemDelegate(&grid), grid_(grid) {}

void TGridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    TDataSetTableModel* model = grid_.Model();
    const QPalette& palette = option.palette;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool focused = grid_.hasFocus();

    TCellParams params;
    // A selected cell is drawn highlighted only while the grid has the focus or
    // AlwaysShowSelection is on; otherwise it gets the base colours like any other cell.
    params.highlight = selected && (grid_.AlwaysShowSelection() || focused);
    params.background = params.highlight ? palette.color(QPalette::Active, QPalette::Highlight)
                                         : palette.color(QPalette::Base);
    params.textColor = params.highlight ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                        : palette.color(QPalette::Text);
    params.font = option.font;
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid()) params.font = font.value<QFont>();
    const QVariant color = index.data(Qt::ForegroundRole);
    // The model's foreground colour is dropped on highlighted cells so the text keeps the
    // highlight text colour; the model's font applies either way.
    if (color.isValid() && !params.highlight) params.textColor = color.value<QColor>();

    TField* field = model->ColumnField(index.column());
    const bool hooks = grid_.OnGetCellParams || grid_.OnDrawColumnCell;
    // The dataset is repositioned only when some hook exists, so a grid without hooks paints
    // without moving it; if PositionForRead fails, both hooks are skipped and no RestorePosition
    // follows.
    const bool onRecord = hooks && model->PositionForRead(index.row());
    if (grid_.OnGetCellParams && onRecord) {
        try {
            grid_.OnGetCellParams(grid_, field, params);
        } catch (...) {
            model->Report(std::current_exception());
        }
    }

    painter->save();
    painter->fillRect(option.rect, params.background);
    painter->setFont(params.font);
    painter->setPen(params.textColor);
    QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        // Margin of 2 on the left, top and right, none at the bottom; the vertical alignment from
        // the model is replaced by top alignment below.
        const QRect textRect = option.rect.adjusted(2, 2, -2, 0);
        Qt::Alignment alignment = Qt::AlignLeft;
        const QVariant align = index.data(Qt::TextAlignmentRole);
        if (align.isValid()) alignment = align.value<Qt::Alignment>();
        alignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
        text = FittedCellText(text, alignment, QFontMetrics(params.font), textRect.width());
        painter->drawText(textRect, static_cast<int>(alignment) | Qt::TextSingleLine, text);
    }
    painter->restore();

    if (grid_.OnDrawColumnCell && onRecord) {
        painter->save();
        try {
            grid_.OnDrawColumnCell(grid_, *painter, option.rect, index.column(), field, selected);
        } catch (...) {
            model->Report(std::current_exception());
        }
        painter->restore();
    }
    // Comes after both hooks, so OnDrawColumnCell still sees the cell's record.
    if (onRecord) model->RestorePosition();

    // The frame goes only on the current cell of a focused grid in cell-selection mode; the -1
    // adjustment keeps its right and bottom lines inside the cell rectangle.
    if (focused && !grid_.RowSelect() && index == grid_.currentIndex()) {
        painter->save();
        QPen pen(palette.color(QPalette::Text));
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}
