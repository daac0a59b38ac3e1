#pragma once
// TCreateEntryForm, "Новое удаленное соединение": the name (preset with the
// dial-up component's Entry), the modem (the devices a new entry can use, the
// first modem preselected) and the phone number (preset with its
// PhoneNumber). OK refuses blank input with the error box and stays open;
// otherwise the entry is created through the dial-up component.

#include <QDialog>

#include "dialup/NewEntryInput.h"

class QComboBox;
class QLineEdit;
class TRasDialer;

class TCreateEntryForm : public QDialog {
    Q_OBJECT
public:
    TCreateEntryForm(TRasDialer& dialer, QWidget* parent = nullptr);

    QLineEdit* edtName;
    QComboBox* cbModem;
    QLineEdit* edtPhone;

private:
    void btnOkClick();
    TRasDialer& dialer_;
    TRasDevices devices_;
};

// Runs the dialog (through RunModal); true when an entry was created.
bool NewEntryDialog(TRasDialer& dialer, QWidget* parent = nullptr);
