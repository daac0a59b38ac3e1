#pragma once
// The bar above the price grid: the record filter with the record
// count, the mask edit, the client and the price-list selectors. It only holds
// the controls; the main window reacts to them.

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

class TFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit TFilterBar(QWidget* parent = nullptr);

    QLabel* lblRecordCount;
    QComboBox* cbFilter;
    QLineEdit* edtFilterMask;
    QComboBox* cbClients;
    QComboBox* cbPriceLists;
};
