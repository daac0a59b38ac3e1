/*
 * Binds a plain-text editor to one field the way the line editor does, converting line breaks both
 * ways: the editor works with LF and the field receives CR LF. The showing_ flag marks refills
 * made by the code, so that the textChanged signal fired by setPlainText does not count as user
 * input.
 */
#include "ui/dbctrls/DBMemo.h"

#include "engine/data/Field.h"
#include "ui/common/Guard.h"
#include "ui/dbctrls/FieldInput.h"

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    link_.OnDataChange = [this] { ShowField(); };
    link_.OnUpdateData = [this] {
        QString text = toPlainText();
        text.replace("\n", "\r\n");
        WriteFieldText(*link_.Field(), text, Caption);
    };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_) return;
        RunGuarded([this] {
            if (!link_.BeginInput()) link_.Reset();
        });
    });
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    try {
        link_.UpdateRecord();
    } catch (const std::exception&) {
        // Stays pending; OK reports it.
    }
}

void TDBMemo::ShowField() {
    const TField* field = link_.Field();
    QString text = FieldText(field);
    if (field != nullptr && field->DataType() == ftString) {
        while (text.endsWith(' ')) text.chop(1);
    }
    text.replace("\r\n", "\n");
    // Without this flag, showing a record would mark the input modified and put the dataset into
    // edit state.
    showing_ = true;
    setPlainText(text);
    showing_ = false;
    if (Caption.isEmpty() && field != nullptr) Caption = QString::fromStdString(field->FieldName());
}
