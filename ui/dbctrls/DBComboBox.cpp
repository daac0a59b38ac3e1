/*
 * A combo box bound to a field. ShowField shows the field's text, and OnUpdateData writes
 * CurrentValue through WriteFieldText, passing Caption along. A drop-down list writes the record
 * on activated; an editable box starts input when text is typed and writes the record on
 * editingFinished.
 */
#include "ui/dbctrls/DBComboBox.h"

#include <QLineEdit>

#include "engine/data/Field.h"
#include "ui/common/Guard.h"
#include "ui/dbctrls/FieldInput.h"

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent) {
    link_.OnDataChange = [this] { ShowField(); };
    // Caption is passed to WriteFieldText together with the value.
    link_.OnUpdateData = [this] { WriteFieldText(*link_.Field(), CurrentValue(), Caption); };
    connect(this, &QComboBox::activated, this, [this] {
        RunGuarded([this] {
            // When input cannot begin, the box goes back to the field's value.
            if (!link_.BeginInput()) {
                link_.Reset();
                return;
            }
            link_.UpdateRecord();
        });
    });
}

void TDBComboBox::SetEditable(bool editable) {
    setEditable(editable);
    if (!editable) return;
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        RunGuarded([this] {
            // Typing only starts input; the record is written when editing finishes.
            if (!link_.BeginInput()) link_.Reset();
        });
    });
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        try {
            link_.UpdateRecord();
        } catch (const std::exception&) {
            // Stays pending; OK reports it.
        }
    });
    // Shows the field in the newly made line edit.
    ShowField();
}

QString TDBComboBox::CurrentValue() const {
    // A drop-down list with no selection (index -1) gives an empty string.
    return isEditable() ? currentText()
                        : (currentIndex() >= 0 ? itemText(currentIndex()) : QString());
}

void TDBComboBox::ShowField() {
    const TField* field = link_.Field();
    QString text = FieldText(field);
    while (text.endsWith(' ')) text.chop(1);
    if (isEditable()) {
        setEditText(text);
    } else {
        // findText gives -1 when no item matches, and that clears the selection.
        setCurrentIndex(findText(text));
    }
    // Caption falls back to the field's name the first time a field is shown.
    if (Caption.isEmpty() && field != nullptr) Caption = QString::fromStdString(field->FieldName());
}
