/*
 * Opens a path on the desktop: directories go to the folder helper, and anything else to
 * QDesktopServices as a local-file URL.
 */
#include "ui/common/QtShell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "ui/common/DesktopFolder.h"

bool TQtShell::OpenDocument(const std::filesystem::path& file) {
    std::error_code error;
    // An error while checking counts as "not a directory".
    if (std::filesystem::is_directory(file, error)) return OpenFolderOnDesktop(file);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}
