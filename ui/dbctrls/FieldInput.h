#pragma once
// Hands an editor's text to its field with a message the user understands:
// a text longer than a character field holds, or one that is no number for a
// numeric field, is refused naming the editor's caption; nothing is written
// then.

#include <QString>

class TField;

// Raises Exception "Поле «caption»: ..." when the field cannot take the text.
void WriteFieldText(TField& field, const QString& text, const QString& caption);

// The text of the field for an editor ("" for null).
QString FieldText(const TField* field);

// True for the numeric field types (integer, float, currency).
bool IsNumericField(const TField& field);
