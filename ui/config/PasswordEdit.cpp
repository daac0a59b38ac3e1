/*
 * A line edit that starts with the mask and records a change only when the user edits it.
 */
#include "ui/config/PasswordEdit.h"

TPasswordEdit::TPasswordEdit(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    ShowMask();
    // textEdited is not emitted by setText, so ShowMask's own setText does not mark the edit as
    // changed.
    connect(this, &QLineEdit::textEdited, this, [this] { changed_ = true; });
}

void TPasswordEdit::ShowMask() {
    setText(kPasswordMask);
    changed_ = false;
}
