/*
 * Folds the "ё" letters into "е" and builds the spelling variants of a search text. Each variant
 * is listed once, with the typed text first.
 */
#include "ui/common/YoLetter.h"

namespace {

const QChar kSmallYo(0x0451), kCapitalYo(0x0401), kSmallYe(0x0435), kCapitalYe(0x0415);

}  // namespace

QString WithYoAsYe(QString text) {
    return text.replace(kSmallYo, kSmallYe).replace(kCapitalYo, kCapitalYe);
}

QStringList YoSpellings(const QString& text) {
    QStringList spellings{text};
    const auto add = [&](const QString& spelling) {
        if (!spellings.contains(spelling)) spellings.append(spelling);
    };
    add(WithYoAsYe(text));
    // Every "е" of the text is swapped at once. A text mixing both letters therefore gets only the
    // all-"е" and all-"ё" forms beside its own.
    add(QString(text).replace(kSmallYe, kSmallYo).replace(kCapitalYe, kCapitalYo));
    return spellings;
}
