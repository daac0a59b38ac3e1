/*
 * Builds the modal dialog about the program from a TAboutInfo: supplier name, product caption,
 * version, and the supplier's mail address and phones. AboutInfoOf fills that info from the data
 * module's hdsParams dataset and the program version, and ShowAbout chains the two, so the form
 * itself never reads the data module. Widgets are created with the dialog or the group box as
 * parent and are stacked in one vertical column.
 */
#include "ui/viewers/AboutForm.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "common/Version.h"
#include "store/DModule.h"
#include "ui/common/Guard.h"
#include "ui/viewers/BrowserForm.h"

namespace {

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

std::string ParamOf(TDM& dm, const char* name) {
    // An inactive or empty parameter dataset, or a missing field, gives an empty text rather than
    // an error.
    if (!dm.hdsParams.Active() || dm.hdsParams.IsEmpty()) return {};
    const TField* field = dm.hdsParams.FindField(name);
    return field ? Trimmed(field->AsString()) : std::string();
}

}  // namespace

QString TAboutForm::VersionText(const std::string& version) {
    int parts[3] = {0, 0, 0};
    const QStringList numbers = QString::fromStdString(version).split('.');
    for (int i = 0; i < 3 && i < numbers.size(); ++i) parts[i] = numbers[i].toInt();
    return QString::asprintf("Версия %d.%d.%d", parts[0], parts[1], parts[2]);
}

QUrl TAboutForm::MailUrl(const std::string& address) {
    // The link ends with an empty Subject parameter.
    return QUrl("mailto:" + QString::fromStdString(address) + "?Subject=");
}

TAboutForm::TAboutForm(const TAboutInfo& info, QWidget* parent) : QDialog(parent) {
    setObjectName("TAboutForm");
    setWindowTitle("О программе");
    // The size is fixed, so a long firm name wraps in its label instead of widening the dialog.
    setFixedSize(305, 278);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    const QString firm = QString::fromStdString(info.firmName);
    dbtFirmName_ = new QLabel(firm, this);
    dbtFirmName_->setObjectName("dbtFirmName");
    dbtFirmName_->setWordWrap(true);
    lblProductName_ = new QLabel("Мирвак", this);
    lblProductName_->setObjectName("lblProductName");
    lblProductName_->setFont(QFont("Times New Roman", 16));
    lblVersion_ = new QLabel(VersionText(info.version), this);
    lblVersion_->setObjectName("lblVersion");
    lblVersion_->setAlignment(Qt::AlignCenter);

    // With no firm name, the group box gets a default caption.
    gbFirmInfo_ = new QGroupBox(firm.isEmpty() ? QStringLiteral(" Поставщик ") : firm, this);
    gbFirmInfo_->setObjectName("gbFirmInfo");
    const QString mail = QString::fromStdString(info.eMail);
    dbtFirmEMail_ = new QLabel(this);
    dbtFirmEMail_->setObjectName("dbtFirmEMail");
    dbtFirmEMail_->setToolTip("Написать письмо");
    dbtFirmEMail_->setCursor(Qt::PointingHandCursor);
    dbtFirmEMail_->setTextFormat(Qt::RichText);
    // The address is HTML-escaped only in the visible text. With no address, the label stays empty
    // and has no link.
    dbtFirmEMail_->setText(mail.isEmpty() ? QString()
                                          : "<a href=\"" + MailUrl(info.eMail).toString() +
                                                "\" style=\"color:blue\">" + mail.toHtmlEscaped() +
                                                "</a>");
    // The label does not open links itself; the linkActivated handler below opens them through
    // QDesktopServices inside RunGuarded.
    dbtFirmEMail_->setOpenExternalLinks(false);
    connect(dbtFirmEMail_, &QLabel::linkActivated, this, [](const QString& link) {
        RunGuarded([&] { QDesktopServices::openUrl(QUrl(link)); });
    });
    dbtFirmPhones_ = new QLabel(QString::fromStdString(info.phones), this);
    dbtFirmPhones_->setObjectName("dbtFirmPhones");
    dbtFirmPhones_->setWordWrap(true);
    auto* grid = new QGridLayout(gbFirmInfo_);
    grid->addWidget(new QLabel("Электронная почта:", gbFirmInfo_), 0, 0);
    grid->addWidget(dbtFirmEMail_, 0, 1);
    grid->addWidget(new QLabel("Телефоны:", gbFirmInfo_), 1, 0);
    grid->addWidget(dbtFirmPhones_, 1, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("ОК", QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(dbtFirmName_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblProductName_, 0, Qt::AlignCenter);
    layout->addWidget(lblVersion_);
    layout->addWidget(gbFirmInfo_);
    layout->addStretch(1);
    layout->addWidget(buttons);
}

TAboutInfo AboutInfoOf(TDM& dm) {
    TAboutInfo info;
    // Each value goes through ParamOf, so a missing parameter gives an empty text.
    info.firmName = ParamOf(dm, "FIRM_NAME");
    info.eMail = ParamOf(dm, "E_MAIL");
    info.phones = ParamOf(dm, "PHONES");
    info.version = ProgramVersion();
    return info;
}

void ShowAbout(QWidget* parent, TDM& dm) {
    // The dialog runs modally and is destroyed when exec returns.
    TAboutForm form(AboutInfoOf(dm), parent);
    form.exec();
}
