#pragma once
// TClientForm, "Клиент": edits the client table's current record through
// data-bound edits (an appended record when the caller appended one). The
// record is put into edit state when the form is made; OK checks the input,
// writes a changed password and posts (the client table's own rules apply
// and may refuse, the form then stays open); Finish posts or cancels what is
// left.
//
// Beyond the table's rules the form refuses to give a client a code that
// another client already has (0, a client without a code yet, excepted): two
// clients with one code would share their orders and sent-order archive from
// then on. A code the record had when the edit began stays acceptable.

#include <QDialog>
#include <cstdint>

class QPushButton;
class TDBEdit;
class TDM;
class TPasswordEdit;

class TClientForm : public QDialog {
    Q_OBJECT
public:
    explicit TClientForm(TDM& dm, QWidget* parent = nullptr);

    // After the dialog closed: post when closed with OK and still editing,
    // otherwise cancel the edit.
    void Finish();

    TDBEdit* dbeId;
    TDBEdit* dbeName;
    TPasswordEdit* edtPassword;
    TDBEdit* dbeOfficeId;
    TDBEdit* dbeAddress;
    TDBEdit* dbePhones;
    TDBEdit* dbeEMail;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void btnOkClick();
    // Raises when another client has the edited record's code.
    void CheckUniqueId();
    TDM& dm_;
    int32_t startId_ = 0;
};

// The client editor on the current client record; true when closed with OK.
bool ShowClientForm(TDM& dm, QWidget* parent = nullptr);
