#pragma once
// "Ё" and "Е" as one letter: Russian writers put "е" for "ё" as often as
// not, so a search the user types must find the goods either way.

#include <QString>
#include <QStringList>

// The text with every "ё" read as "е" (either case); the length stays.
QString WithYoAsYe(QString text);

// The spellings of a search text to try in turn: as typed, then with every
// "ё" as "е", then with every "е" as "ё" (each once; just the text when it
// holds neither letter).
QStringList YoSpellings(const QString& text);
