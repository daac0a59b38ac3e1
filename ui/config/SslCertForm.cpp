/*
 * Collects the subject and expiry date of a client SSL certificate and has TSslCertMaker write the
 * files. The constructor fills the edits from the maker's stored subject and a default expiry
 * date. OK reads the edits back, adds PARAMS.SSL_PAS as the pass phrase and calls Make. accept is
 * reached only when Make returns without throwing.
 */
#include "ui/config/SslCertForm.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/DateTime.h"
#include "exchange/SslCertMaker.h"
#include "store/DModule.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/Guard.h"
#include "ui/config/ModalRunner.h"

namespace {

// Only the year, month and day are taken, so the time of day is dropped.
QDate ToQDate(TDateTime value) {
    const TDateTimeParts parts = DecodeDateTime(value);
    return QDate(parts.year, parts.month, parts.day);
}

std::string PassPhrase(TDM& dm) {
    // With an inactive or empty params dataset there is no record to read, so the pass phrase is
    // empty.
    if (!dm.hdsParams.Active() || dm.hdsParams.IsEmpty()) return {};
    const TField* field = dm.hdsParams.FindField("SSL_PAS");
    // A missing SSL_PAS field also gives an empty pass phrase.
    std::string pass = field != nullptr ? field->AsString() : std::string();
    while (!pass.empty() && pass.back() == ' ') pass.pop_back();
    return pass;
}

}  // namespace

TSslCertForm::TSslCertForm(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), maker_(std::make_unique<TSslCertMaker>(dm.DataFolder())) {
    setObjectName("TSslCertForm");
    setWindowTitle("Параметры клиентского SSL-сертификата");

    auto line = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMinimumWidth(240);
        return edit;
    };
    dtpExpirationDate = new QDateEdit(this);
    dtpExpirationDate->setObjectName("dtpExpirationDate");
    dtpExpirationDate->setCalendarPopup(true);
    dtpExpirationDate->setDisplayFormat("dd.MM.yyyy");
    edtStateName = line("edtStateName");
    edtLocalityName = line("edtLocalityName");
    edtOrganizationName = line("edtOrganizationName");
    edtCommonName = line("edtCommonName");
    edtEmailAddress = line("edtEmailAddress");

    auto* form = new QFormLayout;
    form->addRow("Действителен до:", dtpExpirationDate);
    form->addRow("Область:", edtStateName);
    form->addRow("Город:", edtLocalityName);
    form->addRow("Организация:", edtOrganizationName);
    form->addRow("Стандартное имя:", edtCommonName);
    form->addRow("Адрес эл. почты:", edtEmailAddress);

    // OkCancelRow fills btnOk and btnCancel, which are used right after this call.
    QHBoxLayout* buttons = OkCancelRow(*this, btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // What the form shows: the expiry date ten years on, the fields from the
    // configuration file.
    dtpExpirationDate->setDate(ToQDate(TSslCertMaker::DefaultExpiry(Today())));
    // If ReadSubject throws, any edits not yet filled keep their empty text and construction goes
    // on.
    RunGuarded([this] {
        const TSslCertSubject subject = maker_->ReadSubject();
        edtStateName->setText(QString::fromStdString(subject.stateName));
        edtLocalityName->setText(QString::fromStdString(subject.localityName));
        edtOrganizationName->setText(QString::fromStdString(subject.organizationName));
        edtCommonName->setText(QString::fromStdString(subject.commonName));
        edtEmailAddress->setText(QString::fromStdString(subject.emailAddress));
    });
    // The size is fixed from the layout's hint once the edits hold their text.
    setFixedSize(sizeHint());
}

// Defined here, where TSslCertMaker is a complete type, as the std::unique_ptr member requires for
// its deletion.
TSslCertForm::~TSslCertForm() = default;

void TSslCertForm::btnOkClick() {
    TSslCertSubject subject;
    subject.stateName = edtStateName->text().toStdString();
    subject.localityName = edtLocalityName->text().toStdString();
    subject.organizationName = edtOrganizationName->text().toStdString();
    subject.commonName = edtCommonName->text().toStdString();
    subject.emailAddress = edtEmailAddress->text().toStdString();
    const QDate date = dtpExpirationDate->date();
    // If Make throws, accept is skipped and the form stays open with its input.
    maker_->Make(subject, EncodeDate(date.year(), date.month(), date.day()), PassPhrase(dm_));
    accept();
}

bool ShowSslCertForm(TDM& dm, QWidget* parent) {
    TSslCertForm form(dm, parent);
    return RunModal(form) == QDialog::Accepted;
}
