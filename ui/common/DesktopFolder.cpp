/*
 * Opens folders in the desktop file manager only after xdg-mime names a handler for directories;
 * otherwise the caller gets false and can name the folder itself.
 */
#include "ui/common/DesktopFolder.h"

#include <chrono>

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "common/ChildProcess.h"

bool DesktopHandlesFolders() {
    if (!FindProgram("xdg-mime")) return true;
    TChildProcessOptions options;
    options.timeout = std::chrono::seconds(5);
    const TChildProcessResult answer =
        RunChildProcess("xdg-mime", {"query", "default", "inode/directory"}, options);
    // A query that cannot run or takes over 5 seconds does not block opening.
    if (!answer.started || answer.timedOut) return true;
    // Output holding only blanks means no handler is set.
    return answer.output.find_first_not_of(" \t\r\n") != std::string::npos;
}

bool OpenFolderOnDesktop(const std::filesystem::path& folder) {
    if (!DesktopHandlesFolders()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

std::string FolderNotOpenedText(const std::filesystem::path& folder) {
    return "Не удалось открыть папку в файловом менеджере: в системе не назначена программа "
           "для просмотра папок.\n\nПапка: " +
           folder.string();
}
