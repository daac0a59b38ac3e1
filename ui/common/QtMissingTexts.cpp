/*
 * Supplies Russian for a few English file-type names that Qt asks for in the
 * QAbstractFileIconProvider context. Any other context, text or null pointer gets an empty string,
 * which QTranslator treats as "no translation here".
 */
#include "ui/common/QtMissingTexts.h"

#include <cstring>

QString TQtMissingTexts::translate(const char* context, const char* sourceText, const char*,
                                   int) const {
    // The type column of the file dialogs.
    if (context == nullptr || sourceText == nullptr ||
        std::strcmp(context, "QAbstractFileIconProvider") != 0)
        return {};
    static const struct {
        const char* english;
        const char* russian;
    } texts[] = {
        {"Folder", "Папка"}, {"File Folder", "Папка"}, {"File", "Файл"},
        {"%1 File", "Файл %1"}, {"Drive", "Диск"},   {"Alias", "Ссылка"},
        {"Shortcut", "Ярлык"},
    };
    // The match is exact and case-sensitive. "%1 File" is looked up with its placeholder still in
    // it, and the placeholder is kept in the Russian text.
    for (const auto& text : texts)
        if (std::strcmp(sourceText, text.english) == 0) return QString::fromUtf8(text.russian);
    return {};
}
