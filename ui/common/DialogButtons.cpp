/*
 * Builds the right-aligned OK/Cancel row; both buttons belong to the dialog, and the layout is
 * returned for the caller to add.
 */
#include "ui/common/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* OkCancelRow(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(QStringLiteral("ОК"), &dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    // OK is the default button, so Enter presses it.
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
