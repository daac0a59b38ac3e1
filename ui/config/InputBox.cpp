/*
 * Asks for one line of text in a modal dialog and hands it back to the caller only when the dialog
 * is accepted. InputBox builds the form from std::string values, shows it through RunModal and
 * copies the edit's text into value only on Accepted.
 */
#include "ui/config/InputBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/config/ModalRunner.h"

TInputBoxForm::TInputBoxForm(const QString& caption, const QString& prompt, const QString& value,
                             bool mask, QWidget* parent)
    : QDialog(parent) {
    setObjectName("TInputBoxForm");
    setWindowTitle(caption);
    lblPrompt = new QLabel(prompt, this);
    lblPrompt->setObjectName("lblPrompt");
    edtValue = new QLineEdit(value, this);
    edtValue->setObjectName("edtValue");
    // The mask changes only how the text is shown; text() still returns what was typed.
    if (mask) edtValue->setEchoMode(QLineEdit::Password);
    // The buddy ties a mnemonic in the prompt to the edit.
    lblPrompt->setBuddy(edtValue);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("&ОК", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton("О&тмена", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    // The AcceptRole button emits accepted, which closes the dialog with Accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(edtValue);
    layout->addWidget(buttons);
    setMinimumWidth(320);
    // With the initial value selected, the first keystroke replaces it entirely.
    edtValue->selectAll();
}

bool InputBox(const std::string& caption, const std::string& prompt, std::string& value, bool mask,
              QWidget* parent) {
    TInputBoxForm form(QString::fromStdString(caption), QString::fromStdString(prompt),
                       QString::fromStdString(value), mask, parent);
    // On cancel the function returns before value is touched, so the caller keeps its old text.
    if (RunModal(form) != QDialog::Accepted) return false;
    value = form.edtValue->text().toStdString();
    return true;
}
