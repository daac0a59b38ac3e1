#pragma once
// TAboutForm, "О программе": the supplier's firm name, the product name and
// version, the supplier's e-mail as a mail link and its phones.

#include <string>

#include <QDialog>

class QLabel;
class QGroupBox;
class TDM;

struct TAboutInfo {
    std::string firmName;  // PARAMS.FIRM_NAME
    std::string eMail;     // PARAMS.E_MAIL
    std::string phones;    // PARAMS.PHONES
    std::string version;   // "a.b.c.d"
};

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(const TAboutInfo& info, QWidget* parent = nullptr);

    QLabel* FirmName() const { return dbtFirmName_; }
    QLabel* ProductName() const { return lblProductName_; }
    QLabel* Version() const { return lblVersion_; }
    QGroupBox* FirmInfo() const { return gbFirmInfo_; }
    QLabel* FirmEMail() const { return dbtFirmEMail_; }
    QLabel* FirmPhones() const { return dbtFirmPhones_; }

    // "Версия 3.5.7" of "3.5.7.0"; missing parts count as 0.
    static QString VersionText(const std::string& version);
    // "mailto:" + address + "?Subject=".
    static QUrl MailUrl(const std::string& address);

private:
    QLabel* dbtFirmName_;
    QLabel* lblProductName_;
    QLabel* lblVersion_;
    QGroupBox* gbFirmInfo_;
    QLabel* dbtFirmEMail_;
    QLabel* dbtFirmPhones_;
};

// The firm's details from PARAMS and the program's version.
TAboutInfo AboutInfoOf(TDM& dm);
void ShowAbout(QWidget* parent, TDM& dm);
