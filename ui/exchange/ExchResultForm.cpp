/*
 * Shows an exchange's result lines in a read-only, unwrapped text view and can open the incoming
 * folder. Folder opening goes through one replaceable opener held in a function-local static. When
 * the opener is empty, the desktop helper is used. A failure to open becomes an Exception raised
 * inside RunGuarded.
 */
#include "ui/exchange/ExchResultForm.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/Exceptions.h"
#include "ui/common/DesktopFolder.h"
#include "ui/common/Guard.h"

namespace {

TExchResultForm::TUrlOpener& UrlOpener() {
    // Created on first use and shared by every form; empty until SetUrlOpener stores one.
    static TExchResultForm::TUrlOpener opener;
    return opener;
}

}  // namespace

TExchResultForm::TUrlOpener TExchResultForm::SetUrlOpener(TUrlOpener opener) {
    // The previous opener is moved out before the new one is stored, so a caller that swapped in
    // its own can put the returned one back.
    TUrlOpener before = std::move(UrlOpener());
    UrlOpener() = std::move(opener);
    return before;
}

TExchResultForm::TExchResultForm(const std::vector<std::string>& lines, bool offerInFolder,
                                 std::filesystem::path inFolder, QWidget* parent)
    : QDialog(parent), inFolder_(std::move(inFolder)) {
    setObjectName(QStringLiteral("ExchResultForm"));
    setWindowTitle(QStringLiteral("Результат обмена данными"));
    setMinimumWidth(150);
    resize(480, 300);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    Memo->setPlainText(text.join(QChar('\n')));

    btnOpenIn = new QPushButton(QStringLiteral("Открыть папку входящих"), this);
    btnOpenIn->setObjectName(QStringLiteral("btnOpenIn"));
    // Not auto-default, so Enter triggers Закрыть rather than this button.
    btnOpenIn->setAutoDefault(false);
    btnOpenIn->setVisible(offerInFolder);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOpenIn);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    // "Закрыть" is both the default and the Esc button; it closes with OK.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnOpenIn, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOpenInClick(); }); });
}

void TExchResultForm::btnOpenInClick() {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(inFolder_.string()));
    const bool opened = UrlOpener() ? UrlOpener()(url) : OpenFolderOnDesktop(inFolder_);
    if (!opened) throw Exception(FolderNotOpenedText(inFolder_));
}
