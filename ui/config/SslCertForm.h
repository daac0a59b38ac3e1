#pragma once
// TSslCertForm, "Параметры клиентского SSL-сертификата": the expiry date
// (today plus ten years to start with) and the subject fields kept in the
// openssl folder's "openssl.cnf". OK writes the fields, then makes the key
// and the self-signed certificate with the pass phrase PARAMS.SSL_PAS
// (TSslCertMaker); a failure is shown and the form stays open. Cancel
// changes no file.

#include <QDialog>
#include <memory>

class QDateEdit;
class QLineEdit;
class QPushButton;
class TDM;
class TSslCertMaker;

class TSslCertForm : public QDialog {
    Q_OBJECT
public:
    explicit TSslCertForm(TDM& dm, QWidget* parent = nullptr);
    ~TSslCertForm() override;

    TSslCertMaker& Maker() { return *maker_; }

    QDateEdit* dtpExpirationDate;
    QLineEdit* edtStateName;
    QLineEdit* edtLocalityName;
    QLineEdit* edtOrganizationName;
    QLineEdit* edtCommonName;
    QLineEdit* edtEmailAddress;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void btnOkClick();
    TDM& dm_;
    std::unique_ptr<TSslCertMaker> maker_;
};

// The dialog; true when the user confirmed and both files were made.
bool ShowSslCertForm(TDM& dm, QWidget* parent = nullptr);
