#pragma once
// How a search grid draws a data cell: the base colours (highlight for a
// selected cell), the owner's cell parameters (font, text colour,
// background), the text with a margin of 2 in the column's alignment, the
// owner's drawing over it, and a focus frame on the current cell of a focused
// grid that does not select whole rows.

#include <QStyledItemDelegate>

class TSearchDBGrid;

class TGridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TGridCellDelegate(TSearchDBGrid& grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TSearchDBGrid& grid_;
};
