/*
 * A check box tied to a field through TFieldLink: a data change redraws the box through ShowField,
 * and a click starts input, writes the record and then emits FieldClicked.
 */
#include "ui/dbctrls/DBCheckBox.h"

#include "engine/data/Field.h"
#include "engine/text/TextCase.h"
#include "ui/common/Guard.h"

TDBCheckBox::TDBCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    link_.OnDataChange = [this] { ShowField(); };
    link_.OnUpdateData = [this] {
        // The value is written as text, ValueChecked or ValueUnchecked, whatever the field's type.
        link_.Field()->SetAsString(isChecked() ? ValueChecked : ValueUnchecked);
    };
    connect(this, &QCheckBox::clicked, this, [this] {
        const bool wrote = RunGuarded([this] {
            // When input cannot begin, the box goes back to the field's value and nothing is
            // written.
            if (!link_.BeginInput()) {
                link_.Reset();
                return;
            }
            link_.UpdateRecord();
        });
        // If the write threw, Reset shows the field's value again.
        if (!wrote) link_.Reset();
        // FieldClicked is emitted even when the write was refused or failed, under a guard of its
        // own.
        RunGuarded([this] { emit FieldClicked(); });
    });
}

void TDBCheckBox::ShowField() {
    const TField* field = link_.Field();
    bool checked = false;
    if (field != nullptr && !field->IsNull()) {
        if (field->DataType() == ftBoolean) {
            checked = field->AsBoolean();
        } else {
            std::string text = field->AsString();
            while (!text.empty() && text.back() == ' ') text.pop_back();
            checked = SameText(text, ValueChecked);
        }
    }
    setChecked(checked);
}
