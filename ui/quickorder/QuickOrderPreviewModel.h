#pragma once
// The preview of a quick-order list as a table for a view: one row per list
// line (number, code, quantity, name, price for the current client, what the
// order row will hold, the reason a line is refused). The cells are made
// when the view asks for them, so a list of hundreds of thousands of lines
// shows at once; refused lines are tinted.

#include <QAbstractTableModel>

#include "store/QuickOrderMatch.h"

class TQuickOrderPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { ColLine, ColCode, ColQuantity, ColName, ColPrice, ColRowQuantity, ColReason, ColCount };

    explicit TQuickOrderPreviewModel(QObject* parent = nullptr);

    // Shows another preview (the view is reset).
    void SetPreview(TQuickOrderPreview preview);
    const TQuickOrderPreview& Preview() const { return preview_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TQuickOrderPreview preview_;
};
