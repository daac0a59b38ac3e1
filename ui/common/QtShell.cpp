#include "ui/common/QtShell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool TQtShell::OpenDocument(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}
