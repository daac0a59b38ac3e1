/*
 * Builds the dialog that collects a new dial-up entry's name, device and phone number, and creates
 * the entry through the dial-up component. The device list is read once, in the constructor, and
 * that same list fills the combo box, is checked against the input and is used to create the
 * entry, so a combo index always points at the same device. OK runs btnOkClick under RunGuarded: a
 * refusal throws and leaves the dialog open, and only a success accepts it.
 */
#include "ui/config/CreateEntryForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Exceptions.h"
#include "dialup/RasDialer.h"
#include "ui/common/Guard.h"
#include "ui/config/ModalRunner.h"

TCreateEntryForm::TCreateEntryForm(TRasDialer& dialer, QWidget* parent)
    : QDialog(parent), dialer_(dialer), devices_(dialer.GetDevices()) {
    setObjectName("TCreateRasEntryForm");
    setWindowTitle("Новое удаленное соединение");
    edtName = new QLineEdit(QString::fromStdString(dialer.Entry()), this);
    edtName->setObjectName("edtName");
    cbModem = new QComboBox(this);
    cbModem->setObjectName("cbModem");
    // Items are added in devices_ order, so an item's index equals its position in devices_;
    // device.first is the name that is shown.
    for (const auto& device : devices_) cbModem->addItem(QString::fromStdString(device.first));
    cbModem->setCurrentIndex(DefaultDevice(devices_));
    edtPhone = new QLineEdit(QString::fromStdString(dialer.PhoneNumber), this);
    edtPhone->setObjectName("edtPhone");

    auto* form = new QFormLayout;
    form->addRow("Наименование", edtName);
    form->addRow("Модем", cbModem);
    form->addRow("Телефон", edtPhone);
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole keeps this button out of the box's accepted signal, so the dialog is accepted
    // only by btnOkClick once the input has passed.
    QPushButton* ok = buttons->addButton("&ОК", QDialogButtonBox::ActionRole);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton("О&тмена", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(340);
}

void TCreateEntryForm::btnOkClick() {
    TNewEntryInput input;
    input.name = edtName->text().toStdString();
    // currentIndex is -1 when devices_ is empty; the index travels together with devices_ to
    // NewEntryInputError and CreateEntryFrom.
    input.device = cbModem->currentIndex();
    input.phone = edtPhone->text().toStdString();
    const std::string refusal = NewEntryInputError(input, devices_);
    // Throwing skips CreateEntryFrom and accept, so nothing is created and the dialog stays open.
    if (!refusal.empty()) throw Exception(refusal);
    CreateEntryFrom(dialer_, input, devices_);
    accept();
}

bool NewEntryDialog(TRasDialer& dialer, QWidget* parent) {
    TCreateEntryForm form(dialer, parent);
    return RunModal(form) == QDialog::Accepted;
}
