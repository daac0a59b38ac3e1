#pragma once
// Numbers as a Russian reader expects them on screen: a decimal comma and
// the thousands grouped ("431 374,54"). Only the screen: files, exports and
// the data module's own texts keep their plain form ("431374.54").

#include <QString>

// A number with the given decimals in the Russian way ("9 484,59").
QString NumberText(double value, int decimals);

// A plain number as the tables write it ("-12345.6", "1500") in the
// Russian way ("-12 345,6", "1 500"); any other text comes back unchanged.
QString LocalNumber(const QString& plain);

// Every plain number inside a sentence in the Russian way ("Сумма: 1500.00
// р." gives "Сумма: 1 500,00 р."); dates and other dotted groups of digits
// ("01.01.2001") stay as they stand.
QString LocalNumbersIn(const QString& sentence);
