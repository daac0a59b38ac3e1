/*
 * Builds the four-tab settings dialog over the data module's parameter and client tables and the
 * dial-up component. The constructor makes the pages, loads the connection mode and dial-up entry,
 * and puts the parameter record into edit state; the data-bound controls then write straight into
 * that record. OK checks the record and the dial-up choice before accepting. ShowConfigForm then
 * calls Finish, which stores the mode, entry and changed passwords, posts or cancels, applies the
 * certificate choice and refreshes the main window. Client rows and dial-up entries change at once
 * through their buttons and menu, whatever the dialog's outcome.
 */
#include "ui/config/ConfigForm.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/DataSetHelpers.h"
#include "common/MainWindowPort.h"
#include "common/MessageBox.h"
#include "common/ShellPort.h"
#include "dialup/RasDialer.h"
#include "engine/base/Exception.h"
#include "exchange/ClientCertificateChoice.h"
#include "store/DModule.h"
#include "ui/common/DesignSize.h"
#include "ui/common/DesktopFolder.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/Guard.h"
#include "ui/config/ClientForm.h"
#include "ui/config/CreateEntryForm.h"
#include "ui/config/InputBox.h"
#include "ui/config/ModalRunner.h"
#include "ui/config/PasswordEdit.h"
#include "ui/config/SslCertForm.h"
#include "ui/dbctrls/DBCheckBox.h"
#include "ui/dbctrls/DBEdit.h"
#include "ui/dbctrls/DBSpinEdit.h"
#include "ui/grid/DesignColumns.h"
#include "ui/grid/SearchDBGrid.h"

namespace {

// Strips only the space character from both ends. A text of spaces alone becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// Returns false for a closed or empty data set, a missing field or a null value, so a flag the
// table lacks reads as off.
bool FlagOf(const TDataSet& dataSet, const char* name) {
    if (!dataSet.Active() || dataSet.IsEmpty()) return false;
    const TField* field = dataSet.FindField(name);
    return field != nullptr && !field->IsNull() && field->AsBoolean();
}

// A guarded slot: failures go to the error box.
template <class Work>
auto Guarded(Work work) {
    // The work is copied into the slot. Each connect below passes the form as context, so Qt drops
    // the slot together with the form.
    return [work] { RunGuarded(work); };
}

}  // namespace

// The pages are made first, because the steps after them read and set the pages' controls.
TConfigForm::TConfigForm(TDM& dm, TRasDialer* dialUp, int page, QWidget* parent)
    : QDialog(parent), dm_(dm), dialUp_(dialUp), page_(page) {
    setObjectName("TConfigForm");
    setWindowTitle("Настройка");

    // The tabs are added in index order (Clients 0, Connection 1, Web server 2, Other 3), and the
    // page number passed in picks a tab by that order.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    PageControl->addTab(MakeClientsPage(), "Клиенты");
    PageControl->addTab(MakeConnectionPage(), "Соединение");
    PageControl->addTab(MakeWebServerPage(), "Web-сервер");
    PageControl->addTab(MakeOtherPage(), "Прочее");

    QHBoxLayout* buttons = OkCancelRow(*this, btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);

    // The client that is current now; the page "Клиенты" may change it.
    clientId_ = dm_.ClientId();
    // The data module's client id is used when the table is closed or empty; otherwise the table's
    // current row wins. Finish compares against this value to tell whether the client changed.
    if (dm_.hdsClients.Active() && !dm_.hdsClients.IsEmpty())
        clientId_ = dm_.hdsClients.FieldByName("ID").AsInteger();
    FillRasEntries();
    // The mode is compared upper-cased and trimmed of spaces, so " ras " also checks the box. An
    // empty parameter table leaves it unchecked.
    const std::string mode = dm_.hdsParams.IsEmpty()
                                 ? std::string()
                                 : Trimmed(dm_.hdsParams.FieldByName("CONN_MODE").AsString());
    rbConnectRAS->setChecked(QString::fromStdString(mode).toUpper() == "RAS");
    // FillRasEntries selected by the component's previous entry. Here the saved entry replaces it,
    // and the component's index for that entry picks the list row; an index past the list clears
    // the selection.
    if (dialUp_ != nullptr) {
        dialUp_->SetEntry(dm_.hdsParams.IsEmpty()
                              ? std::string()
                              : dm_.hdsParams.FieldByName("RAS_ENTRY").AsString());
        const int index = dialUp_->EntryIndex();
        cbRas->setCurrentIndex(index < cbRas->count() ? index : -1);
    }
    // The password edits start masked. The stored passwords are written only in Finish, and only
    // when changed.
    edtRasPassword->ShowMask();
    edtFtpPassword->ShowMask();
    ApplyClientColumns();
    EditIfBrowsing(dm_.hdsParams);
    ApplyRasEnabling();
    // ApplyDefaultActions does nothing unless the parameter record is in edit or insert state, so
    // it has to follow EditIfBrowsing.
    ApplyDefaultActions();
    // The fixed size is at least 417 by 225 and grows to the layout's size hint.
    setFixedSize(sizeHint().expandedTo(QSize(417, 225)));
}

void TConfigForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The start page is applied on the first show only, because page_ becomes -1 afterwards. A
    // page out of range leaves the current tab.
    if (page_ >= 0 && page_ < PageControl->count()) PageControl->setCurrentIndex(page_);
    page_ = -1;
}

// ---- Pages ----

QWidget* TConfigForm::MakeClientsPage() {
    auto* page = new QWidget;
    page->setObjectName("tshClients");
    dbgClients = new TSearchDBGrid(page);
    dbgClients->setObjectName("dbgClients");
    dbgClients->SetRowSelect(true);
    dbgClients->SetAlwaysShowSelection(true);
    dbgClients->SetIndicator(true);
    dbgClients->SetTabsMoveCells(true);
    std::vector<TGridColumn> columns{{"ID", "Код", 57},
                                     {"NAME", "Наименование", 156},
                                     {"FORCOUNT", "Наценка", 49},
                                     {"DELAY", "Отсрочка", 53},
                                     {"RET_FORCT", "Розн.нац.", 54}};
    // The design widths are scaled to the form's font before the grid's minimum width is worked
    // out from them.
    FitColumnsToFont(columns, *this);
    // Room for the five columns side by side, beside the row indicator and
    // the scroll bar.
    dbgClients->setMinimumWidth(std::max(410, VisibleColumnsWidth(columns) + DesignWidth(*this, 41)));
    dbgClients->SetColumns(std::move(columns));
    dbgClients->SetDataSource(&dm_.dsClients);
    // Double-clicking a row opens the client editor on that row, as the Изменить button does.
    dbgClients->OnDblClick = [this](TSearchDBGrid&) { EditClient(); };

    btnAddClient = new QPushButton("Добавить", page);
    btnAddClient->setObjectName("btnAddClient");
    btnDeleteClient = new QPushButton("Удалить", page);
    btnDeleteClient->setObjectName("btnDeleteClient");
    btnEditClient = new QPushButton("Изменить", page);
    btnEditClient->setObjectName("btnEditClient");
    connect(btnAddClient, &QPushButton::clicked, this, Guarded([this] { AddClient(); }));
    connect(btnDeleteClient, &QPushButton::clicked, this, Guarded([this] { DeleteClient(); }));
    connect(btnEditClient, &QPushButton::clicked, this, Guarded([this] { EditClient(); }));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnAddClient);
    buttons->addWidget(btnDeleteClient);
    buttons->addWidget(btnEditClient);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(dbgClients, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* TConfigForm::MakeConnectionPage() {
    auto* page = new QWidget;
    page->setObjectName("tshConnection");
    rbConnectRAS = new QCheckBox("Использовать автодозвон", page);
    rbConnectRAS->setObjectName("rbConnectRAS");
    // Toggling the box enables or disables the whole dial-up group at once.
    connect(rbConnectRAS, &QCheckBox::toggled, this, [this] { ApplyRasEnabling(); });

    gbRas = new QGroupBox(page);
    gbRas->setObjectName("gbRas");
    cbRas = new QComboBox(gbRas);
    cbRas->setObjectName("cbRas");
    cbRas->setMinimumWidth(220);
    // A right-click on the entry list opens the same actions menu as the Действия button.
    cbRas->setContextMenuPolicy(Qt::CustomContextMenu);
    btnRasActions = new QPushButton("Действия", gbRas);
    btnRasActions->setObjectName("btnRasActions");

    // The menu belongs to the form rather than the page, and both the list's context menu and the
    // button share it.
    RasMenu = new QMenu(this);
    RasMenu->setObjectName("RasMenu");
    itmRasCreate = RasMenu->addAction("&Создать");
    itmRasCreate->setObjectName("itmRasCreate");
    itmRasDelete = RasMenu->addAction("&Удалить");
    itmRasDelete->setObjectName("itmRasDelete");
    itmRasEdit = RasMenu->addAction("&Изменить");
    itmRasEdit->setObjectName("itmRasEdit");
    itmRasRename = RasMenu->addAction("И&зменить имя");
    itmRasRename->setObjectName("itmRasRename");
    connect(itmRasCreate, &QAction::triggered, this, Guarded([this] { RasCreate(); }));
    connect(itmRasDelete, &QAction::triggered, this, Guarded([this] { RasDelete(); }));
    connect(itmRasEdit, &QAction::triggered, this, Guarded([this] { RasEdit(); }));
    connect(itmRasRename, &QAction::triggered, this, Guarded([this] { RasRename(); }));
    connect(cbRas, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { RasMenu->popup(cbRas->mapToGlobal(at)); });
    connect(btnRasActions, &QPushButton::clicked, this, [this] {
        // The menu opens just below the button's bottom-left corner: the point is (-1, height - 1)
        // in button coordinates, mapped to the screen.
        RasMenu->popup(btnRasActions->mapToGlobal(QPoint(-1, btnRasActions->height() - 1)));
    });

    dbeRasName = new TDBEdit(gbRas);
    dbeRasName->setObjectName("dbeRasName");
    dbeRasName->Caption = "Имя";
    dbeRasName->SetDataSource(&dm_.dsParams);
    dbeRasName->SetDataField("RAS_NAME");
    edtRasPassword = new TPasswordEdit(gbRas);
    edtRasPassword->setObjectName("edtRasPassword");
    dbeRasDomain = new TDBEdit(gbRas);
    dbeRasDomain->setObjectName("dbeRasDomain");
    dbeRasDomain->Caption = "Домен";
    dbeRasDomain->SetDataSource(&dm_.dsParams);
    dbeRasDomain->SetDataField("RAS_DOMAIN");
    dbeConnectCount = new TDBSpinEdit(gbRas);
    dbeConnectCount->setObjectName("dbeConnectCount");
    dbeConnectCount->Caption = "Число повторов набора номера";
    dbeConnectCount->SetRange(1, 100, 10);
    dbeConnectCount->SetDataSource(&dm_.dsParams);
    dbeConnectCount->SetDataField("CONN_COUNT");
    dbeConnectCount->setFixedWidth(70);
    dbeConnectPause = new TDBSpinEdit(gbRas);
    dbeConnectPause->setObjectName("dbeConnectPause");
    dbeConnectPause->Caption = "Интервал между повторами, сек.";
    dbeConnectPause->SetRange(1, 3600, 10);
    dbeConnectPause->SetDataSource(&dm_.dsParams);
    dbeConnectPause->SetDataField("CONN_PAUSE");
    dbeConnectPause->setFixedWidth(70);

    auto* grid = new QGridLayout(gbRas);
    grid->addWidget(new QLabel("Удаленное соединение", gbRas), 0, 0, 1, 3);
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(cbRas, 1);
    entryRow->addWidget(btnRasActions);
    grid->addLayout(entryRow, 1, 0, 1, 3);
    grid->addWidget(new QLabel("Имя", gbRas), 2, 0);
    grid->addWidget(new QLabel("Пароль", gbRas), 2, 1);
    grid->addWidget(new QLabel("Домен", gbRas), 2, 2);
    grid->addWidget(dbeRasName, 3, 0);
    grid->addWidget(edtRasPassword, 3, 1);
    grid->addWidget(dbeRasDomain, 3, 2);
    grid->addWidget(new QLabel("Число повторов набора номера", gbRas), 4, 0, 1, 2);
    grid->addWidget(dbeConnectCount, 4, 2, Qt::AlignLeft);
    grid->addWidget(new QLabel("Интервал между повторами, сек.", gbRas), 5, 0, 1, 2);
    grid->addWidget(dbeConnectPause, 5, 2, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(rbConnectRAS);
    layout->addWidget(gbRas);
    layout->addStretch();
    return page;
}

QWidget* TConfigForm::MakeWebServerPage() {
    auto* page = new QWidget;
    page->setObjectName("tshWebServer");
    auto bound = [&](const char* name, const char* field, const QString& caption) {
        auto* edit = new TDBEdit(page);
        edit->setObjectName(name);
        edit->Caption = caption;
        edit->SetDataSource(&dm_.dsParams);
        edit->SetDataField(field);
        return edit;
    };
    dbeHost = bound("dbeHost", "HTTP_HOST", "Узел");
    dbeFtpName = bound("dbeFtpName", "HTTP_NAME", "Имя");
    edtFtpPassword = new TPasswordEdit(page);
    edtFtpPassword->setObjectName("edtFtpPassword");
    dbeFtpPort = new TDBSpinEdit(page);
    dbeFtpPort->setObjectName("dbeFtpPort");
    dbeFtpPort->Caption = "Порт";
    dbeFtpPort->SetRange(0, 10000, 21);
    dbeFtpPort->SetDataSource(&dm_.dsParams);
    dbeFtpPort->SetDataField("HTTP_PORT");
    dbeFtpPort->setFixedWidth(80);
    dbcbFtpSSL = new TDBCheckBox("Использовать SSL-шифрацию", page);
    dbcbFtpSSL->setObjectName("dbcbFtpSSL");
    dbcbFtpSSL->SetDataSource(&dm_.dsParams);
    dbcbFtpSSL->SetDataField("HTTP_SSL");
    // Clicking the SSL box overwrites the port with 443 when SSL is on and 80 when it is off, even
    // if another port was typed before. Nothing happens while the form is hidden or the table is
    // closed.
    connect(dbcbFtpSSL, &TDBCheckBox::FieldClicked, this, [this] {
        RunGuarded([this] {
            if (!isVisible() || !dm_.hdsParams.Active()) return;
            EditIfBrowsing(dm_.hdsParams);
            dm_.hdsParams.FieldByName("HTTP_PORT").SetAsInteger(dbcbFtpSSL->isChecked() ? 443 : 80);
        });
    });
    cbClientCert = new QCheckBox("Использовать сертификат клиента", page);
    cbClientCert->setObjectName("cbClientCert");
    // The box starts from the certificate choice kept in the data folder, not from the parameter
    // table. Finish writes it back only when it differs.
    cbClientCert->setChecked(ClientCertificateChosen(dm_.DataFolder()));
    btnCreateCert = new QPushButton("Создать сертификат", page);
    btnCreateCert->setObjectName("btnCreateCert");
    btnBrowserProps = new QPushButton("Свойства обозревателя", page);
    btnBrowserProps->setObjectName("btnBrowserProps");
    connect(btnCreateCert, &QPushButton::clicked, this,
            Guarded([this] { ShowSslCertForm(dm_, this); }));
    connect(btnBrowserProps, &QPushButton::clicked, this, Guarded([this] { BrowserProperties(); }));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Узел:", page), 0, 0);
    grid->addWidget(dbeHost, 0, 1, 1, 3);
    grid->addWidget(new QLabel("Имя:", page), 1, 0);
    grid->addWidget(dbeFtpName, 1, 1);
    grid->addWidget(new QLabel("Пароль:", page), 1, 2);
    grid->addWidget(edtFtpPassword, 1, 3);
    grid->addWidget(new QLabel("Порт:", page), 2, 0);
    grid->addWidget(dbeFtpPort, 2, 1, Qt::AlignLeft);
    grid->addWidget(dbcbFtpSSL, 2, 2, 1, 2);
    grid->addWidget(cbClientCert, 3, 2, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCreateCert);
    buttons->addWidget(btnBrowserProps);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addStretch();
    return page;
}

QWidget* TConfigForm::MakeOtherPage() {
    auto* page = new QWidget;
    page->setObjectName("tshOther");
    // Each box is bound to a field of the parameter record. The owner decides whether it sits
    // inside the group of default exchange actions.
    auto box = [&](QWidget* owner, const char* name, const char* field, const QString& text) {
        auto* check = new TDBCheckBox(text, owner);
        check->setObjectName(name);
        check->SetDataSource(&dm_.dsParams);
        check->SetDataField(field);
        return check;
    };
    auto* group = new QGroupBox("Действия при обмене данными по умолчанию", page);
    dbcbDefPrice = box(group, "dbcbDefPrice", "DEF_PRICE", "Получить прайс-лист");
    dbcbDefInfo = box(group, "dbcbDefInfo", "DEF_INFO", "Получить описания и изображения");
    dbcbDefNoPrice = box(group, "dbcbDefNoPrice", "DEF_NO_PRC",
                         "Не получать прайс-лист и описания при отправке заказов");
    dbcbDefOrders = box(group, "dbcbDefOrders", "DEF_ORDERS", "Отправить заказы (при их наличии)");
    dbcbAutoOrder = box(page, "dbcbAutoOrder", "AUTO_ORDER",
                        "Создавать новый заказ автоматически (без запроса)");
    btnOrderConfirm = box(page, "btnOrderConfirm", "ORDER_CONF", "Подтверждать отправку заказов");
    // Only the price and info boxes re-apply the rules of ApplyDefaultActions; the other boxes
    // have no rule attached.
    connect(dbcbDefPrice, &TDBCheckBox::FieldClicked, this, [this] { ApplyDefaultActions(); });
    connect(dbcbDefInfo, &TDBCheckBox::FieldClicked, this, [this] { ApplyDefaultActions(); });

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(dbcbDefPrice);
    groupLayout->addWidget(dbcbDefInfo);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(dbcbDefNoPrice);
    groupLayout->addLayout(indented);
    groupLayout->addWidget(dbcbDefOrders);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(dbcbAutoOrder);
    layout->addWidget(btnOrderConfirm);
    layout->addStretch();
    return page;
}

// ---- Rules ----

void TConfigForm::ApplyClientColumns() {
    // The flags come from the current client row. NO_VISIBLE hides both the markup and delay
    // columns, NO_DELAY hides only delay, and NO_RET_FOR hides only the retail markup.
    const bool noVisible = FlagOf(dm_.hdsClients, "NO_VISIBLE");
    const bool noDelay = FlagOf(dm_.hdsClients, "NO_DELAY");
    const bool noRetail = FlagOf(dm_.hdsClients, "NO_RET_FOR");
    // The grid's columns are copied, changed and set back as a whole. Field names are matched
    // trimmed and upper-cased.
    std::vector<TGridColumn> columns = dbgClients->Columns();
    for (TGridColumn& column : columns) {
        const QString name = QString::fromStdString(column.fieldName).trimmed().toUpper();
        if (name == "FORCOUNT") column.visible = !noVisible;
        if (name == "DELAY") column.visible = !noVisible && !noDelay;
        if (name == "RET_FORCT") column.visible = !noRetail;
    }
    dbgClients->SetColumns(columns);
}

void TConfigForm::ApplyRasEnabling() {
    gbRas->setEnabled(rbConnectRAS->isChecked());
}

void TConfigForm::ApplyDefaultActions() {
    RunGuarded([this] {
        TDataSet& params = dm_.hdsParams;
        // Runs only while the record is edited, because the steps below write to fields.
        if (params.State() != dsEdit && params.State() != dsInsert) return;
        // Descriptions may be asked for only together with the price list and when the record's
        // GET_INFO flag allows it. Otherwise DEF_INFO is forced off by writing the text "False".
        const bool infoAllowed = dbcbDefPrice->isChecked() && FlagOf(params, "GET_INFO");
        dbcbDefInfo->setEnabled(infoAllowed);
        if (!infoAllowed) params.FieldByName("DEF_INFO").SetAsString("False");
        // With neither price nor info to get, the option of not getting them when sending orders
        // has no meaning, so it is cleared and disabled. For example, price off and info off give
        // noPrice true.
        const bool noPrice = !dbcbDefPrice->isChecked() && !dbcbDefInfo->isChecked();
        if (noPrice) params.FieldByName("DEF_NO_PRC").SetAsString("False");
        dbcbDefNoPrice->setEnabled(!noPrice);
    });
}

// ---- Dial-up entries ----

void TConfigForm::FillRasEntries() {
    // The list is cleared first, so it stays empty when there is no dial-up component.
    cbRas->clear();
    if (dialUp_ == nullptr) return;
    const std::vector<std::string> names = dialUp_->GetEntries();
    // The first entry is selected by default, or the one equal to the component's current entry.
    // An empty list selects nothing (-1).
    int selected = names.empty() ? -1 : 0;
    for (size_t i = 0; i < names.size(); ++i) {
        cbRas->addItem(QString::fromStdString(names[i]));
        if (names[i] == dialUp_->Entry()) selected = static_cast<int>(i);
    }
    cbRas->setCurrentIndex(selected);
}

// Makes the list's current text the component's entry, which the delete, edit and rename actions
// then act on. Returns false when there is no component or no selection.
bool TConfigForm::SelectEntry() {
    if (dialUp_ == nullptr || cbRas->currentIndex() < 0) return false;
    dialUp_->SetEntry(cbRas->currentText().toStdString());
    return true;
}

void TConfigForm::RasCreate() {
    if (dialUp_ == nullptr) return;
    // The new-entry dialog starts with the component's entry set to DEF_ENTRY and its phone set to
    // the trimmed RAS_PHONE. The list is refilled only when the dialog reports success.
    dialUp_->SetEntry(dm_.hdsParams.FieldByName("DEF_ENTRY").AsString());
    dialUp_->PhoneNumber = Trimmed(dm_.hdsParams.FieldByName("RAS_PHONE").AsString());
    if (NewEntryDialog(*dialUp_, this)) FillRasEntries();
}

void TConfigForm::RasDelete() {
    if (!SelectEntry()) return;
    if (ShowMessageBox("Удалить удаленное соединение ?", MsgBox::IconQuestion | MsgBox::OkCancel) !=
        MsgBox::IdOk)
        return;
    // The entry is deleted only after the user confirms with OK.
    dialUp_->DeleteEntry();
    FillRasEntries();
}

void TConfigForm::RasEdit() {
    if (SelectEntry()) dialUp_->EditEntry();
}

void TConfigForm::RasRename() {
    if (!SelectEntry()) return;
    std::string name = dialUp_->Entry();
    if (!InputBox("Изменить имя", "Новое имя", name, false, this)) return;
    // A new name equal to the old one apart from surrounding spaces causes no rename. Any other
    // name is passed on untrimmed.
    if (Trimmed(name) == dialUp_->Entry()) return;
    dialUp_->RenameEntry(name);
    FillRasEntries();
}

// ---- Clients ----

void TConfigForm::AddClient() {
    // The client form edits the appended record and drops it again unless it is closed with OK.
    dm_.hdsClients.Append();
    ShowClientForm(dm_, this);
}

void TConfigForm::EditClient() {
    ShowClientForm(dm_, this);
}

void TConfigForm::DeleteClient() {
    // The current client row is deleted at once; cancelling the settings dialog does not bring it
    // back.
    dm_.hdsClients.Delete();
}

// ---- Other buttons ----

void TConfigForm::BrowserProperties() {
    // The certificate and key are presented by the exchange itself; what the
    // user may want to see or take elsewhere is the folder that holds them.
    const std::filesystem::path folder = dm_.DataFile("openssl");
    // Opens the openssl folder under the data folder on the desktop. If the shell reports failure,
    // the error text names the folder.
    if (!CurrentShell().OpenDocument(folder)) throw Exception(FolderNotOpenedText(folder));
}

// ---- OK and after ----

void TConfigForm::ShowPendingEditor() {
    // Looks for a data-bound edit whose text has not reached its field, then shows its tab and
    // focuses it. When several are pending, the last one found wins, and spin edits are checked
    // after plain edits.
    QWidget* pending = nullptr;
    for (TDBEdit* edit : findChildren<TDBEdit*>())
        if (edit->Link().Modified()) pending = edit;
    for (TDBSpinEdit* edit : findChildren<TDBSpinEdit*>())
        if (edit->Link().Modified()) pending = edit;
    if (pending == nullptr) return;
    for (int page = 0; page < PageControl->count(); ++page) {
        // The tab is found by ancestry, so an edit inside the dial-up group box is found on the
        // Connection tab.
        if (PageControl->widget(page)->isAncestorOf(pending)) {
            PageControl->setCurrentIndex(page);
            pending->setFocus();
        }
    }
}

void TConfigForm::CheckInput() {
    TDataSet& params = dm_.hdsParams;
    // Every edit hands its text to its field; what a field cannot hold is
    // refused here with the edit's name, its page shown.
    try {
        params.UpdateRecord();
    } catch (...) {
        ShowPendingEditor();
        throw;
    }
    // The checks run in a fixed order and stop at the first failure, each showing the page of the
    // bad value.
    if (Trimmed(params.FieldByName("HTTP_HOST").AsString()).empty()) {
        PageControl->setCurrentIndex(tshWebServer);
        dbeHost->setFocus();
        throw Exception("Не задан узел Web-сервера");
    }
    // The port is read as 64 bits and compared with the full TCP range. For example, 70000 fails
    // and 0 passes.
    const int64_t port = params.FieldByName("HTTP_PORT").AsLargeInt();
    if (port < 0 || port > 65535) {
        PageControl->setCurrentIndex(tshWebServer);
        dbeFtpPort->setFocus();
        throw Exception("Номер порта должен быть от 0 до 65535");
    }
    if (params.FieldByName("CONN_COUNT").AsLargeInt() < 1) {
        PageControl->setCurrentIndex(tshConnection);
        throw Exception("Число повторов набора номера должно быть не меньше 1");
    }
    if (params.FieldByName("CONN_PAUSE").AsLargeInt() < 0) {
        PageControl->setCurrentIndex(tshConnection);
        throw Exception("Интервал между повторами не может быть отрицательным");
    }
    if (rbConnectRAS->isChecked()) {
        if (cbRas->currentIndex() < 0) {
            PageControl->setCurrentIndex(tshConnection);
            throw Exception("Не задано удаленное соединение");
        }
        // The comma expression first makes the list's entry the component's entry, then asks the
        // component for its index. A negative index means the component does not find that name
        // among its entries.
        if (dialUp_ == nullptr || (SelectEntry(), dialUp_->EntryIndex() < 0)) {
            PageControl->setCurrentIndex(tshConnection);
            throw Exception("Удаленное соединение не существует");
        }
    }
}

void TConfigForm::btnOkClick() {
    // The edit being typed in hands its text to the field.
    btnOk->setFocus();
    // Any bad input throws before accept, so the dialog stays open with the offending page shown.
    CheckInput();
    accept();
}

// Runs after the modal loop has ended, on OK or on Cancel. The parameter record's edits are
// committed or dropped here, not in the OK handler.
void TConfigForm::Finish() {
    TDataSet& params = dm_.hdsParams;
    if (result() == QDialog::Accepted) {
        EditIfBrowsing(params);
        // The mode and the entry come from unbound controls. An entry name is saved only when a
        // list row is selected; otherwise it is saved empty.
        params.FieldByName("CONN_MODE").SetAsString(rbConnectRAS->isChecked() ? "RAS" : "NONE");
        params.FieldByName("RAS_ENTRY")
            .SetAsString(cbRas->currentIndex() >= 0 ? cbRas->currentText().toStdString()
                                                    : std::string());
        if (edtRasPassword->Changed())
            params.FieldByName("RAS_PASS").SetAsString(edtRasPassword->Value());
        if (edtFtpPassword->Changed())
            params.FieldByName("HTTP_PASS").SetAsString(edtFtpPassword->Value());
        // If Post fails, the edit is cancelled before the exception goes on, so the parameter
        // table is not left in edit state. Nothing after this point runs then, the certificate
        // choice included.
        try {
            params.Post();
        } catch (...) {
            CancelIfEditing(params);
            throw;
        }
        // The certificate choice is written only when it differs from what the data folder holds.
        if (cbClientCert->isChecked() != ClientCertificateChosen(dm_.DataFolder()))
            ChooseClientCertificate(dm_.DataFolder(), cbClientCert->isChecked());
    } else {
        CancelIfEditing(params);
    }
    // The main window's client list is refilled after OK and after Cancel alike, because the
    // Clients page may have added, edited or deleted rows.
    if (TMainWindowPort* window = dm_.MainWindow()) window->FillClients();
    const int32_t current = dm_.hdsClients.Active() && !dm_.hdsClients.IsEmpty()
                                ? dm_.hdsClients.FieldByName("ID").AsInteger()
                                : 0;
    // If the current client is the one the dialog opened with, only the client panels are
    // refreshed and the data module recounts. Otherwise the data module's client change runs.
    if (current == clientId_) {
        if (TMainWindowPort* window = dm_.MainWindow()) window->UpdateClientPanels();
        dm_.Recount(true, true);
    } else {
        dm_.ClientChanged();
    }
}

// Finish runs after every close, so the parameter edit begun by the constructor is settled both on
// OK and on Cancel.
bool ShowConfigForm(TDM& dm, TRasDialer* dialUp, int page, QWidget* parent) {
    TConfigForm form(dm, dialUp, page, parent);
    const bool ok = RunModal(form) == QDialog::Accepted;
    form.Finish();
    return ok;
}
