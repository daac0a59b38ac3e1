#pragma once
// TConfigForm, "Настройка": the PARAMS record on four pages ("Клиенты",
// "Соединение", "Web-сервер", "Прочее") through data-bound controls, with the
// clients' list and the system's dial-up entries. PARAMS is put into edit
// state when the form is made; OK checks the input (the form stays open with
// the error box when something is wrong); Finish writes the connection mode,
// the dial-up entry and changed passwords and posts on OK, or cancels, and
// then brings the main window up to date.
//
// Beyond the dial-up checks, OK refuses input the exchange could not use: a
// port that is no number or outside 0..65535, an empty server name, attempt
// counts below 1, pauses below 0, and text longer than its field.

#include <QDialog>
#include <cstdint>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QTabWidget;
class TDBCheckBox;
class TDBEdit;
class TDBSpinEdit;
class TDM;
class TPasswordEdit;
class TRasDialer;
class TSearchDBGrid;

class TConfigForm : public QDialog {
    Q_OBJECT
public:
    enum TPage { tshClients = 0, tshConnection = 1, tshWebServer = 2, tshOther = 3 };

    // dialUp: the system's dial-up component (nullptr: no dial-up entries).
    TConfigForm(TDM& dm, TRasDialer* dialUp, int page, QWidget* parent = nullptr);

    // After the dialog closed: steps of OK or Cancel, then the main window.
    void Finish();

    QTabWidget* PageControl;
    // "Клиенты"
    TSearchDBGrid* dbgClients;
    QPushButton* btnAddClient;
    QPushButton* btnDeleteClient;
    QPushButton* btnEditClient;
    // "Соединение"
    QCheckBox* rbConnectRAS;
    QGroupBox* gbRas;
    QComboBox* cbRas;
    QPushButton* btnRasActions;
    QMenu* RasMenu;
    QAction* itmRasCreate;
    QAction* itmRasDelete;
    QAction* itmRasEdit;
    QAction* itmRasRename;
    TDBEdit* dbeRasName;
    TPasswordEdit* edtRasPassword;
    TDBEdit* dbeRasDomain;
    TDBSpinEdit* dbeConnectCount;
    TDBSpinEdit* dbeConnectPause;
    // "Web-сервер"
    TDBEdit* dbeHost;
    TDBEdit* dbeFtpName;
    TPasswordEdit* edtFtpPassword;
    TDBSpinEdit* dbeFtpPort;
    TDBCheckBox* dbcbFtpSSL;
    // "Использовать сертификат клиента": kept in the program's settings
    // (ClientCertificateChoice.h), not in PARAMS.
    QCheckBox* cbClientCert;
    QPushButton* btnCreateCert;
    QPushButton* btnBrowserProps;
    // "Прочее"
    TDBCheckBox* dbcbDefPrice;
    TDBCheckBox* dbcbDefInfo;
    TDBCheckBox* dbcbDefNoPrice;
    TDBCheckBox* dbcbDefOrders;
    TDBCheckBox* dbcbAutoOrder;
    TDBCheckBox* btnOrderConfirm;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The dial-up entries again, the component's entry selected.
    void FillRasEntries();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* MakeClientsPage();
    QWidget* MakeConnectionPage();
    QWidget* MakeWebServerPage();
    QWidget* MakeOtherPage();
    void ApplyClientColumns();
    void ApplyRasEnabling();
    void ApplyDefaultActions();
    void btnOkClick();
    void CheckInput();
    // Shows the page of an editor whose text its field refused.
    void ShowPendingEditor();
    // The selected entry becomes the component's entry; false without one.
    bool SelectEntry();
    void RasCreate();
    void RasDelete();
    void RasEdit();
    void RasRename();
    void AddClient();
    void EditClient();
    void DeleteClient();
    void BrowserProperties();

    TDM& dm_;
    TRasDialer* dialUp_;
    int page_;
    int32_t clientId_ = 0;
};

// The configuration dialog on the page; true when closed with OK.
bool ShowConfigForm(TDM& dm, TRasDialer* dialUp, int page, QWidget* parent = nullptr);
