/*
 * Adapts QProgressDialog to TExportProgress as a window-modal 0–100 bar that appears after 300 ms
 * and stays open at 100. SetProgress clamps the value and processes pending events, so a Cancel
 * click reaches wasCanceled.
 */
#include "ui/export/ExportProgressDialog.h"

#include <QCoreApplication>

TExportProgressDialog::TExportProgressDialog(const QString& caption, QWidget* parent)
    : QProgressDialog(QString(), "О&тмена", 0, 100, parent) {
    setObjectName("TDBGridToExcelForm");
    setWindowTitle(caption);
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(300);
    setAutoClose(false);
    setAutoReset(false);
    setFixedSize(297, 97);
}

void TExportProgressDialog::SetProgress(int percent) {
    setValue(percent < 0 ? 0 : percent > 100 ? 100 : percent);
    QCoreApplication::processEvents();
}

bool TExportProgressDialog::Cancelled() {
    return wasCanceled();
}
