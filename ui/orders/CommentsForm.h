#pragma once
// TCommentsForm: "Комментарий к заказу", the free text sent with the open
// order (Options/Comments of its settings file). Enter does not break the
// line but presses "ОК"; the text is kept on one line, every line break
// becoming a blank.

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

class TCommentsForm : public QDialog {
    Q_OBJECT

public:
    explicit TCommentsForm(const std::string& comment, QWidget* parent = nullptr);

    // The memo's text trimmed, each CR LF, then CR, then LF a blank.
    std::string Comment() const;

    QPlainTextEdit* Memo;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The comment as it is stored: trimmed, line breaks made blanks.
std::string OneLineComment(std::string text);
