/*
 * Presents a TQuickOrderPreview as a flat table with one row per list line and the columns in
 * TColumn order. SetPreview replaces the preview between a reset begin and end, so attached views
 * fetch everything again. data builds each cell from the line on request and chooses text,
 * alignment or tint by role.
 */
#include "ui/quickorder/QuickOrderPreviewModel.h"

#include <QBrush>
#include <QColor>
#include <QString>

#include "ui/common/NumberText.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The titles are indexed by TColumn, so their order has to follow the enum.
const char* const kTitles[TQuickOrderPreviewModel::ColCount] = {
    "№", "Код", "Количество", "Наименование", "Цена", "Будет в заказе", "Причина"};

}  // namespace

TQuickOrderPreviewModel::TQuickOrderPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void TQuickOrderPreviewModel::SetPreview(TQuickOrderPreview preview) {
    beginResetModel();
    preview_ = std::move(preview);
    endResetModel();
}

int TQuickOrderPreviewModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: under a valid parent there are no rows.
    return parent.isValid() ? 0 : static_cast<int>(preview_.lines.size());
}

int TQuickOrderPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount;
}

QVariant TQuickOrderPreviewModel::data(const QModelIndex& index, int role) const {
    // An index outside the rows or columns gets an empty value.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
        index.column() >= ColCount)
        return {};
    const TQuickOrderLine& line = preview_.lines[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    // The tooltip shows the same text as the cell, so a value cut off by the column width can
    // still be read in full.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (column) {
        case ColLine: return line.line;
        case ColCode: return Q(line.code);
        case ColQuantity: return Q(line.quantityText);
        case ColName: return Q(line.name);
        case ColPrice:
            // The price stays blank unless the line has a recNo.
            if (!line.recNo) return {};
            return NumberText(line.price, 2);
        case ColRowQuantity:
            // The column of what the order will hold is blank for a refused line.
            if (!line.found) return {};
            return QString::number(line.rowQuantity);
        case ColReason: return Q(line.reason);
        default: return {};
        }
    case Qt::TextAlignmentRole:
        // Numeric columns are right-aligned and text columns left-aligned.
        if (column == ColLine || column == ColQuantity || column == ColPrice ||
            column == ColRowQuantity)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Refused lines get a background tint in every column, and their reason column also gets a
        // dark foreground.
        if (!line.found) return QBrush(QColor(255, 228, 225));
        return {};
    case Qt::ForegroundRole:
        if (!line.found && column == ColReason) return QBrush(QColor(170, 0, 0));
        return {};
    default:
        return {};
    }
}

QVariant TQuickOrderPreviewModel::headerData(int section, Qt::Orientation orientation,
                                             int role) const {
    // Roles other than display are left to the base class.
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && section >= 0 && section < ColCount)
        return QString::fromUtf8(kTitles[section]);
    // Vertical headers count from 1, so section 0 shows as 1.
    if (orientation == Qt::Vertical) return section + 1;
    return {};
}
