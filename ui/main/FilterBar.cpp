/*
 * Builds the bar's controls and lays them out in a two-row grid. Captions sit on the top row, with
 * the record count beside the first one, and the filter, mask, client and price-list boxes sit
 * below. Each box may shrink to a least width of its own, while the four column stretches split
 * the remaining room in the design proportions. The controls are created with the bar as parent,
 * so Qt deletes them together with it.
 */
#include "ui/main/FilterBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

QLabel* Caption(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    return label;
}

// The box takes its share of the bar's width, never less than least.
void ShrinkTo(QWidget* box, int least) {
    box->setMinimumWidth(least);
    // The Ignored horizontal policy lets the layout give the box less than its size hint, down to
    // the minimum width set above. Fixed keeps its height at the hint.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    if (auto* combo = qobject_cast<QComboBox*>(box))
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

}  // namespace

TFilterBar::TFilterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlTop"));
    setFixedHeight(57);

    lblRecordCount = new QLabel(QStringLiteral("0 позиций"), this);
    lblRecordCount->setObjectName(QStringLiteral("lblRecordCount"));

    cbFilter = new QComboBox(this);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    ShrinkTo(cbFilter, 150);
    cbFilter->setToolTip(QStringLiteral("Отбор записей"));
    cbFilter->addItems({QStringLiteral("Все записи"), QStringLiteral("Заказ")});

    edtFilterMask = new QLineEdit(this);
    edtFilterMask->setObjectName(QStringLiteral("edtFilterMask"));
    ShrinkTo(edtFilterMask, 90);

    cbClients = new QComboBox(this);
    cbClients->setObjectName(QStringLiteral("cbClients"));
    ShrinkTo(cbClients, 130);
    cbClients->setToolTip(QStringLiteral("Текущий клиент (F2 - выбор)"));

    cbPriceLists = new QComboBox(this);
    cbPriceLists->setObjectName(QStringLiteral("cbPriceLists"));
    ShrinkTo(cbPriceLists, 130);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);

    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(6);
    countRow->addWidget(Caption("Отбор записей:", this));
    countRow->addWidget(lblRecordCount);
    countRow->addStretch();
    // The stretch after the count keeps the caption and the count together at the left of column
    // 0.
    grid->addLayout(countRow, 0, 0);
    grid->addWidget(cbFilter, 1, 0);
    grid->addWidget(Caption("Отбор по образцу", this), 0, 1);
    grid->addWidget(edtFilterMask, 1, 1);
    grid->addWidget(Caption("Клиент", this), 0, 2);
    grid->addWidget(cbClients, 1, 2);
    grid->addWidget(Caption("Прайс лист", this), 0, 3);
    grid->addWidget(cbPriceLists, 1, 3);
    // The design widths (249, 121, 177, 209 at 792 wide) as shares of the
    // room: a narrow window shrinks every box down to its least width
    // instead of laying one over another.
    grid->setColumnStretch(0, 249);
    grid->setColumnStretch(1, 121);
    grid->setColumnStretch(2, 177);
    grid->setColumnStretch(3, 209);
}
