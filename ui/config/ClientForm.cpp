/*
 * Builds the client editor over the data module's client table and runs its edit cycle. The
 * constructor binds each field edit to dsClients, puts the record into edit or insert state and
 * remembers the starting code. OK pushes the edits into the record, checks the name and the code's
 * uniqueness, stores a changed password and posts. ShowClientForm runs the form modally, then
 * Finish settles any edit still open. A failing check throws before accept, so the dialog stays
 * open.
 */
#include "ui/config/ClientForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/DataSetHelpers.h"
#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"
#include "store/DModule.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/Guard.h"
#include "ui/config/ModalRunner.h"
#include "ui/config/PasswordEdit.h"
#include "ui/dbctrls/DBEdit.h"

namespace {

// Every edit made here is bound to dsClients. Its width is fixed in pixels.
TDBEdit* BoundEdit(QWidget* parent, TDM& dm, const char* name, const char* field,
                   const QString& caption, int width) {
    auto* edit = new TDBEdit(parent);
    edit->setObjectName(name);
    edit->Caption = caption;
    edit->SetDataSource(&dm.dsClients);
    edit->SetDataField(field);
    edit->setFixedWidth(width);
    return edit;
}

}  // namespace

TClientForm::TClientForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("TClientForm");
    setWindowTitle("Клиент");

    dbeId = BoundEdit(this, dm, "dbeId", "ID", "Код клиента", 81);
    dbeName = BoundEdit(this, dm, "dbeName", "NAME", "Наименование", 313);
    edtPassword = new TPasswordEdit(this);
    edtPassword->setObjectName("edtPassword");
    edtPassword->setFixedWidth(313);
    dbeOfficeId = BoundEdit(this, dm, "dbeOfficeId", "OFFICE_ID", "Код отдела", 57);
    dbeAddress = BoundEdit(this, dm, "dbeAddress", "ADDRESS", "Адрес", 249);
    dbePhones = BoundEdit(this, dm, "dbePhones", "PHONES", "Телефоны", 313);
    dbeEMail = BoundEdit(this, dm, "dbeEMail", "E_MAIL", "Электронная почта", 313);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    int row = 0;
    // The label goes on row and its edit on row + 1, so the caller steps row by 2. A span of 1
    // lets two fields share one pair of rows, as the office code and address do.
    auto labelled = [&](const QString& text, QWidget* edit, int column = 0, int span = 2) {
        auto* label = new QLabel(text, this);
        label->setBuddy(edit);
        grid->addWidget(label, row, column, 1, span);
        grid->addWidget(edit, row + 1, column, 1, span, Qt::AlignLeft);
    };
    labelled("Код клиента (получить у поставщика)", dbeId);
    row += 2;
    labelled("Наименование", dbeName);
    row += 2;
    labelled("Пароль", edtPassword);
    row += 2;
    labelled("Код отдела", dbeOfficeId, 0, 1);
    labelled("Адрес", dbeAddress, 1, 1);
    row += 2;
    labelled("Телефоны", dbePhones);
    row += 2;
    labelled("Электронная почта", dbeEMail);
    grid->setColumnStretch(1, 1);

    QHBoxLayout* buttons = OkCancelRow(*this, btnOk, btnCancel);
    // RunGuarded passes any exception from the click to the error box, so a refused check leaves
    // the form open and still editing.
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    // The password edit starts with the mask; the record is being edited
    // while the form is shown (an empty table starts a new record).
    edtPassword->ShowMask();
    EditIfBrowsing(dm_.hdsClients);
    // The code is remembered only in edit state. An appended record, in any other state, starts
    // from 0, so a new client's nonzero code must be unused.
    startId_ = dm_.hdsClients.State() == dsEdit ? dm_.hdsClients.FieldByName("ID").AsInteger() : 0;
    // The fixed size is at least 329 by 311 and grows to the layout's size hint.
    setFixedSize(sizeHint().expandedTo(QSize(329, 311)));
}

// Reads the table through a second, read-only data set on the same file, so the edited record's
// position and state are left as they are.
void TClientForm::CheckUniqueId() {
    TDbfDataSet& clients = dm_.hdsClients;
    const int32_t id = clients.FieldByName("ID").AsInteger();
    // Codes shared already (from the supplier's files) do not stop an edit.
    if (id == 0 || id == startId_) return;
    // In edit state the record's own bookmark lets the scan skip the stored copy of the record
    // being edited.
    const TBookmark own = clients.State() == dsEdit ? clients.GetBookmark() : TBookmark();
    TDbfDataSet others;
    others.SetDatabaseName(clients.DatabaseName());
    others.SetTableName(clients.TableName());
    // The copy uses the same key and ASCII translation as the edited table, so it reads the file
    // the same way.
    others.SetEncryptionKey(clients.EncryptionKey());
    others.SetTranslateASCII(clients.TranslateASCII());
    others.SetReadOnly(true);
    others.Open();
    // The scan is linear over all rows. For example, changing a client's code from 5 to 12 fails
    // if any other row holds 12; keeping 5 returned early above.
    for (others.First(); !others.Eof(); others.Next()) {
        if (others.FieldByName("ID").AsInteger() == id && others.GetBookmark() != own)
            throw Exception("Клиент с кодом " + std::to_string(id) + " уже существует");
    }
}

void TClientForm::btnOkClick() {
    // The edit being typed in hands its text to the field.
    btnOk->setFocus();
    // UpdateRecord copies the bound edits' pending text into the fields before the checks below
    // read them.
    dm_.hdsClients.UpdateRecord();
    std::string name = dm_.hdsClients.FieldByName("NAME").AsString();
    // An empty name, or one made only of spaces, counts as missing.
    if (name.find_first_not_of(' ') == std::string::npos)
        throw Exception("Не задано наименование клиента");
    CheckUniqueId();
    // The password field is written only when the edit was changed, so leaving the mask alone
    // keeps the stored value.
    if (edtPassword->Changed())
        dm_.hdsClients.FieldByName("PASSWORD").SetAsString(edtPassword->Value());
    // If Post throws, the exception leaves through RunGuarded before accept, so the form stays
    // open on a record still being edited.
    dm_.hdsClients.Post();
    accept();
}

// Runs after the modal loop has ended. An appended record from a cancelled form is dropped here.
void TClientForm::Finish() {
    if (result() == QDialog::Accepted)
        PostIfEditing(dm_.hdsClients);
    else
        CancelIfEditing(dm_.hdsClients);
}

// Finish is called whatever the result, so the record's edit state is settled once the form has
// closed.
bool ShowClientForm(TDM& dm, QWidget* parent) {
    TClientForm form(dm, parent);
    const bool ok = RunModal(form) == QDialog::Accepted;
    form.Finish();
    return ok;
}
