#pragma once
// How a search grid draws a data cell: the base colours (highlight for a
// selected cell), the owner's cell parameters (font, text colour,
// background), the text with a margin of 2 in the column's alignment, the
// owner's drawing over it, and a focus frame on the current cell of a focused
// grid that does not select whole rows.

#include <QStyledItemDelegate>

class QFontMetrics;

class TSearchDBGrid;

// The text a cell shows in width pixels: a right-aligned text (a number) too
// wide for it starts with an ellipsis, since clipped at its left it would
// read as a smaller number; other text is left to be clipped.
QString FittedCellText(const QString& text, Qt::Alignment alignment,
                       const QFontMetrics& metrics, int width);

class TGridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TGridCellDelegate(TSearchDBGrid& grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TSearchDBGrid& grid_;
};
