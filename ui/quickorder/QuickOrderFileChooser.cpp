/*
 * Offers the quick-order file dialog through a replaceable chooser. One function-local static
 * holds the chooser that SetQuickOrderFileChooser swaps in, and another keeps the folder of the
 * last file picked so the next dialog opens there.
 */
#include "ui/quickorder/QuickOrderFileChooser.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

namespace {

TQuickOrderFileChooser& Chooser() {
    static TQuickOrderFileChooser chooser;
    return chooser;
}

QString& LastFolder() {
    static QString folder;
    return folder;
}

}  // namespace

QString QuickOrderFileFilter() {
    return QStringLiteral(
        "Все списки (*.csv *.txt *.xlsx *.dbf);;"
        "Списки CSV и текст (*.csv *.txt);;"
        "Книги Microsoft Excel (*.xlsx);;"
        "Таблицы DBase (*.dbf);;"
        "Все файлы (*)");
}

TQuickOrderFileChooser SetQuickOrderFileChooser(TQuickOrderFileChooser chooser) {
    return std::exchange(Chooser(), std::move(chooser));
}

std::filesystem::path ChooseQuickOrderFile(QWidget* parent) {
    // A chooser that has been set takes over completely, and the remembered folder is left as it
    // was.
    if (Chooser()) return Chooser()(parent);
    const QString file = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Список для заказа"), LastFolder(), QuickOrderFileFilter());
    if (file.isEmpty()) return {};
    // The folder is updated only when the user picks a file, so Cancel keeps the previous starting
    // folder.
    LastFolder() = QFileInfo(file).absolutePath();
    // QFile::encodeName gives the name in the local 8-bit encoding, which the path is then built
    // from.
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}
