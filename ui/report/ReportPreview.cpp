/*
 * A modal preview dialog over one TReportDocument, with toolbar actions for zoom, printing and
 * saving, plus a hook that lets ShowReportPreview hand the report elsewhere. The dialog owns one
 * high-resolution QPrinter set to A4 with fixed margins. The preview widget paints on it through
 * report_.Print whenever it asks for pages, and the print dialog edits the same printer, so its
 * choices also shape later repaints. The last folder saved to and the hook live in function-local
 * statics shared by every preview in the process.
 */
#include "ui/report/ReportPreview.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolBar>
#include <QVBoxLayout>

#include "ui/common/Guard.h"
#include "ui/report/ReportDocument.h"

namespace {

TReportPreviewHook& Hook() {
    static TReportPreviewHook hook;
    return hook;
}

QString& LastFolder() {
    static QString folder;
    return folder;
}

}  // namespace

TReportPreview::TReportPreview(TReportDocument& report, QWidget* parent)
    : QDialog(parent), report_(report), printer_(new QPrinter(QPrinter::HighResolution)) {
    setWindowTitle(report.Title().isEmpty() ? QStringLiteral("Предварительный просмотр")
                                            : "Предварительный просмотр - " + report.Title());
    setObjectName("TReportPreview");
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 700);
    printer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                        QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter));
    preview_ = new QPrintPreviewWidget(printer_, this);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { RunGuarded([&] { report_.Print(*printer); }); });

    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QAction* fitWidth = toolbar->addAction("По ширине");
    connect(fitWidth, &QAction::triggered, preview_, &QPrintPreviewWidget::fitToWidth);
    QAction* fitPage = toolbar->addAction("Страница");
    connect(fitPage, &QAction::triggered, preview_, &QPrintPreviewWidget::fitInView);
    QAction* zoomIn = toolbar->addAction("Крупнее");
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, preview_, [this] { preview_->zoomIn(); });
    QAction* zoomOut = toolbar->addAction("Мельче");
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, preview_, [this] { preview_->zoomOut(); });
    toolbar->addSeparator();
    actPrint_ = toolbar->addAction("Печать");
    actPrint_->setShortcut(QKeySequence::Print);
    connect(actPrint_, &QAction::triggered, this, [this] { RunGuarded([&] { Print(); }); });
    actSave_ = toolbar->addAction("Сохранить");
    actSave_->setShortcut(QKeySequence::Save);
    connect(actSave_, &QAction::triggered, this, [this] { RunGuarded([&] { Save(); }); });
    toolbar->addSeparator();
    QAction* close = toolbar->addAction("Закрыть");
    connect(close, &QAction::triggered, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(preview_, 1);
    // The preview opens at page width.
    preview_->setZoomMode(QPrintPreviewWidget::FitToWidth);
}

TReportPreview::~TReportPreview() {
    // preview_ was built on printer_, so it is deleted first. Deleting the child explicitly also
    // takes it off the dialog's children; the QPrinter has no QObject parent to free it.
    delete preview_;
    delete printer_;
}

QString TReportPreview::SaveFilter() {
    return "Страница HTML (*.html);;Документ PDF (*.pdf);;Документ ODT (*.odt);;"
           "Текст (*.txt);;Текст с разделителями CSV (*.csv)";
}

QString TReportPreview::WithFilterExtension(const QString& file, const QString& filter) {
    // Any suffix counts, so "report.v2" is kept as it is.
    if (!QFileInfo(file).suffix().isEmpty()) return file;
    // Takes the first "*.ext" in the chosen filter: "Документ PDF (*.pdf)" gives ".pdf", so
    // "report" becomes "report.pdf". With no match, as for an empty filter, ".html" is added.
    const QRegularExpressionMatch match = QRegularExpression(R"(\*(\.\w+))").match(filter);
    return match.hasMatch() ? file + match.captured(1) : file + ".html";
}

void TReportPreview::Save() {
    QString filter;
    QString start = LastFolder();
    if (!report_.Title().isEmpty())
        start = QFileInfo(QDir(start), QFileInfo(report_.Title()).completeBaseName() + ".html")
                    .filePath();
    const QString file =
        QFileDialog::getSaveFileName(this, "Сохранить отчёт", start, SaveFilter(), &filter);
    // An empty name means the dialog was cancelled.
    if (file.isEmpty()) return;
    const QString path = WithFilterExtension(file, filter);
    // The folder is remembered before saving, so it is kept even when the save then fails.
    LastFolder() = QFileInfo(path).absolutePath();
    report_.Save(path.toStdString());
}

void TReportPreview::Print() {
    QPrintDialog dialog(printer_, this);
    // A cancelled dialog prints nothing. Once it is accepted, the chosen settings are already on
    // printer_.
    if (dialog.exec() != QDialog::Accepted) return;
    report_.Print(*printer_);
}

TReportPreviewHook SetReportPreviewHook(TReportPreviewHook hook) {
    // The previous hook is moved out and returned, so a test can put it back when done.
    TReportPreviewHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void ShowReportPreview(TReportDocument& report, QWidget* parent) {
    // With a hook set, no dialog is shown at all.
    if (Hook()) {
        Hook()(report);
        return;
    }
    TReportPreview preview(report, parent);
    // The preview opens maximized and runs modally until it is closed.
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}
