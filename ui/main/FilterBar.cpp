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

}  // namespace

TFilterBar::TFilterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlTop"));
    setFixedHeight(57);

    lblRecordCount = new QLabel(QStringLiteral("0 позиций"), this);
    lblRecordCount->setObjectName(QStringLiteral("lblRecordCount"));

    cbFilter = new QComboBox(this);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    cbFilter->setFixedWidth(249);
    cbFilter->setToolTip(QStringLiteral("Отбор записей"));
    cbFilter->addItems({QStringLiteral("Все записи"), QStringLiteral("Заказ")});

    edtFilterMask = new QLineEdit(this);
    edtFilterMask->setObjectName(QStringLiteral("edtFilterMask"));
    edtFilterMask->setFixedWidth(121);

    cbClients = new QComboBox(this);
    cbClients->setObjectName(QStringLiteral("cbClients"));
    cbClients->setFixedWidth(177);
    cbClients->setToolTip(QStringLiteral("Текущий клиент (F2 - выбор)"));

    cbPriceLists = new QComboBox(this);
    cbPriceLists->setObjectName(QStringLiteral("cbPriceLists"));
    cbPriceLists->setMinimumWidth(209);
    cbPriceLists->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);

    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(6);
    countRow->addWidget(Caption("Отбор записей:", this));
    countRow->addWidget(lblRecordCount);
    countRow->addStretch();
    grid->addLayout(countRow, 0, 0);
    grid->addWidget(cbFilter, 1, 0);
    grid->addWidget(Caption("Отбор по образцу", this), 0, 1);
    grid->addWidget(edtFilterMask, 1, 1);
    grid->addWidget(Caption("Клиент", this), 0, 2);
    grid->addWidget(cbClients, 1, 2);
    grid->addWidget(Caption("Прайс лист", this), 0, 3);
    grid->addWidget(cbPriceLists, 1, 3);
    grid->setColumnStretch(3, 1);
}
