/*
 * Turns the field engine's refusals into messages that name the editor's caption. WriteFieldText
 * checks a character field's length itself and rewraps any exception from SetAsString. The wording
 * depends on whether the field is numeric.
 */
#include "ui/dbctrls/FieldInput.h"

#include "engine/base/Exception.h"
#include "engine/data/Field.h"

namespace {

std::string Message(const QString& caption, const QString& what) {
    QString name = caption.trimmed();
    while (name.endsWith(':')) name.chop(1);
    return ("Поле «" + name + "»: " + what).toStdString();
}

}  // namespace

bool IsNumericField(const TField& field) {
    switch (field.DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftFloat:
        case ftCurrency:
            return true;
        default:
            return false;
    }
}

void WriteFieldText(TField& field, const QString& text, const QString& caption) {
    const bool character = field.DataType() == ftString;
    // The length check runs before SetAsString, so an over-long text never reaches the field; a
    // size of 0 skips the check.
    if (character && field.Size() > 0 && text.size() > field.Size())
        throw Exception(Message(caption, QString("текст длиннее %1 знаков").arg(field.Size())));
    try {
        field.SetAsString(text.toStdString());
    } catch (const std::exception&) {
        if (IsNumericField(field))
            throw Exception(
                Message(caption,
                        "«" + text.trimmed() + "» не является числом или выходит за пределы поля"));
        throw Exception(Message(caption, "недопустимое значение «" + text + "»"));
    }
}

QString FieldText(const TField* field) {
    if (field == nullptr || field->IsNull()) return {};
    return QString::fromStdString(field->Text());
}
