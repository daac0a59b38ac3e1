/*
 * Binds a line editor to one field through its TFieldLink. The link's data-change callback refills
 * the text, and its update callback hands the text to WriteFieldText. The first edit puts the
 * dataset into edit state. When editing finishes, pending text is written; a refusal is swallowed
 * so the text stays pending.
 */
#include "ui/dbctrls/DBEdit.h"

#include "engine/data/Field.h"
#include "ui/common/Guard.h"
#include "ui/dbctrls/FieldInput.h"

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    link_.OnDataChange = [this] { ShowField(); };
    link_.OnUpdateData = [this] { WriteFieldText(*link_.Field(), text(), Caption); };
    connect(this, &QLineEdit::textEdited, this, [this] {
        RunGuarded([this] {
            if (!link_.BeginInput()) link_.Reset();
        });
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // Text the field refuses stays pending; OK reports it.
        try {
            link_.UpdateRecord();
        } catch (const std::exception&) {
        }
    });
}

void TDBEdit::ShowField() {
    const TField* field = link_.Field();
    // The limit is the field's size only for a character field with a positive size; any other
    // field, or no field, gets 32767, the QLineEdit default.
    const int limit = field != nullptr && field->DataType() == ftString && field->Size() > 0
                          ? field->Size()
                          : 32767;
    QString shown = FieldText(field);
    if (field != nullptr && field->DataType() == ftString) {
        while (shown.endsWith(' ')) shown.chop(1);
    }
    setMaxLength(limit);
    setText(shown);
    if (Caption.isEmpty() && field != nullptr) Caption = QString::fromStdString(field->FieldName());
}
