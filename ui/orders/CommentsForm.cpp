/*
 * Shows the open order's comment in a fixed-size memo dialog and hands it back flattened to one
 * line. The constructor fills the memo and watches its keys through eventFilter, which turns
 * Return and Enter into a click on "ОК", so the dialog accepts instead of starting a new line.
 * Comment then passes the memo text through OneLineComment, which trims blanks, tabs, CR and LF
 * from both ends and turns each line break left inside into a blank.
 */
#include "ui/orders/CommentsForm.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not scanned again; "a\n\nb" with "\n" to " " gives "a  b".
    for (size_t pos = 0; (pos = text.find(what, pos)) != std::string::npos; pos += with.size())
        text.replace(pos, what.size(), with);
}

}  // namespace

std::string OneLineComment(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t first = 0;
    while (first < text.size() && blank(text[first])) ++first;
    size_t last = text.size();
    while (last > first && blank(text[last - 1])) --last;
    text = text.substr(first, last - first);
    // CR LF is replaced before the lone CR and LF, so each Windows line break becomes one blank
    // rather than two: "a\r\nb" gives "a b".
    ReplaceAll(text, "\r\n", " ");
    ReplaceAll(text, "\r", " ");
    ReplaceAll(text, "\n", " ");
    return text;
}

TCommentsForm::TCommentsForm(const std::string& comment, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CommentsForm"));
    setWindowTitle(QStringLiteral("Комментарий к заказу"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(353, 217);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(8, 8, 337, 169);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setPlainText(QString::fromStdString(comment));
    Memo->installEventFilter(this);

    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setGeometry(186, 184, 76, 27);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(269, 184, 76, 27);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Memo->setFocus();
}

bool TCommentsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The default button, not a new line.
            btnOk->click();
            // The key is consumed here, so the memo never receives it and no line break reaches
            // the text.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::string TCommentsForm::Comment() const {
    return OneLineComment(Memo->toPlainText().toStdString());
}
