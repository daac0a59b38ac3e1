/*
 * Builds a spin box whose arrows and typed text both feed one field through TFieldLink. position_
 * holds the arrows' value inside [minimum_, maximum_] and follows any parsable text that is typed
 * or shown. What gets written is always the editor's text, never position_ itself. Arrow steps
 * write at once; typed text is written when editing finishes.
 */
#include "ui/dbctrls/DBSpinEdit.h"

#include <QLineEdit>
#include <algorithm>

#include "engine/data/Field.h"
#include "ui/common/Guard.h"
#include "ui/dbctrls/FieldInput.h"

TDBSpinEdit::TDBSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    link_.OnDataChange = [this] { ShowField(); };
    link_.OnUpdateData = [this] { WriteFieldText(*link_.Field(), text(), Caption); };
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        FollowText(typed);
        RunGuarded([this] {
            if (!link_.BeginInput()) link_.Reset();
        });
    });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        try {
            link_.UpdateRecord();
        } catch (const std::exception&) {
            // Stays pending; OK reports it.
        }
    });
}

void TDBSpinEdit::SetRange(int minimum, int maximum, int start) {
    minimum_ = minimum;
    // A maximum below the minimum collapses to the minimum: SetRange(10, 5, 7) gives range [10,
    // 10] and position 10, before the shown text is followed.
    maximum_ = std::max(minimum, maximum);
    position_ = std::clamp(start, minimum_, maximum_);
    FollowText(text());
}

QValidator::State TDBSpinEdit::validate(QString&, int&) const {
    // Any text may be typed; the field judges it.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TDBSpinEdit::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (position_ < maximum_) enabled |= StepUpEnabled;
    if (position_ > minimum_) enabled |= StepDownEnabled;
    return enabled;
}

void TDBSpinEdit::stepBy(int steps) {
    // next is clamped before edit state is entered, so a step never leaves the range even when the
    // typed value lay outside it; e.g. position 95 stepping by 10 with maximum 100 gives 100.
    const int next = std::clamp(position_ + steps, minimum_, maximum_);
    RunGuarded([&] {
        if (!link_.BeginInput()) {
            link_.Reset();
            return;
        }
        position_ = next;
        lineEdit()->setText(QString::number(next));
        // The new number goes into the field immediately instead of waiting for focus loss; a
        // refusal is raised out of this lambda into RunGuarded.
        link_.UpdateRecord();
    });
}

void TDBSpinEdit::FollowText(const QString& typed) {
    bool ok = false;
    const int value = typed.trimmed().toInt(&ok);
    // Unparsable text leaves position_ as it was; a typed 250 with range [0, 100] sets position
    // 100.
    if (ok) position_ = std::clamp(value, minimum_, maximum_);
}

void TDBSpinEdit::ShowField() {
    const TField* field = link_.Field();
    const QString shown = FieldText(field).trimmed();
    lineEdit()->setText(shown);
    FollowText(shown);
    if (Caption.isEmpty() && field != nullptr) Caption = QString::fromStdString(field->FieldName());
}
