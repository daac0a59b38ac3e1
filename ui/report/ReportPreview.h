#pragma once
// The preview of a report: its pages at page width, zoom, a whole page, print
// (the system's print dialog), save (PDF, HTML, ODT, text, CSV) and close.

#include <functional>

#include <QDialog>

class QAction;
class QPrintPreviewWidget;
class QPrinter;
class TReportDocument;

class TReportPreview : public QDialog {
    Q_OBJECT
public:
    TReportPreview(TReportDocument& report, QWidget* parent = nullptr);
    ~TReportPreview() override;

    QPrintPreviewWidget* Preview() const { return preview_; }
    QAction* SaveAction() const { return actSave_; }
    QAction* PrintAction() const { return actPrint_; }

    // The save-dialog filter, HTML first (the default choice).
    static QString SaveFilter();
    // The file name with the extension of the chosen filter when it has none.
    static QString WithFilterExtension(const QString& file, const QString& filter);

private:
    void Save();
    void Print();

    TReportDocument& report_;
    QPrinter* printer_;
    QPrintPreviewWidget* preview_;
    QAction* actSave_;
    QAction* actPrint_;
};

// Shows the report in the preview, modally. A hook set by a test receives the
// report instead (the hook set before is returned).
using TReportPreviewHook = std::function<void(TReportDocument&)>;
TReportPreviewHook SetReportPreviewHook(TReportPreviewHook hook);
void ShowReportPreview(TReportDocument& report, QWidget* parent);
