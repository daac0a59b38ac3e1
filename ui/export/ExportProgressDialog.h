#pragma once
// The export's progress window ("Экспорт таблицы в MS Excel"): a progress bar
// and "О&тмена"; closing the window counts as Cancel.

#include <QProgressDialog>

#include "ui/export/ExportProgress.h"

class TExportProgressDialog : public QProgressDialog, public TExportProgress {
    Q_OBJECT
public:
    TExportProgressDialog(const QString& caption, QWidget* parent = nullptr);
    void SetProgress(int percent) override;
    bool Cancelled() override;
};
