/*
 * Implements the user-interface port with Qt widgets. MessageBox builds a QMessageBox from the
 * flags, giving each MsgBox result a Qt standard button with a Russian label. It then runs the box
 * modally and maps the pressed button back to a result. BeginWait and EndWait keep a depth counter
 * in step with the application's override-cursor stack, and MessageBox reads that counter to put
 * an arrow over a box. OpenStatusWindow returns a progress window that repaints and pumps events
 * after each change, so it stays visible while the caller keeps working.
 */
#include "ui/common/QtUserInterface.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "common/MessageBox.h"

namespace {

// MessageBox maps the pressed button back by comparing against this function, so each result must
// give a distinct standard button. Any other value falls back to Ok.
QMessageBox::StandardButton ButtonOf(MsgBox::Result result) {
    switch (result) {
        case MsgBox::IdOk: return QMessageBox::Ok;
        case MsgBox::IdCancel: return QMessageBox::Cancel;
        case MsgBox::IdAbort: return QMessageBox::Abort;
        case MsgBox::IdRetry: return QMessageBox::Retry;
        case MsgBox::IdIgnore: return QMessageBox::Ignore;
        case MsgBox::IdYes: return QMessageBox::Yes;
        case MsgBox::IdNo: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// The button's Russian text, as the boxes of the program show them.
QString ButtonText(MsgBox::Result result) {
    switch (result) {
        case MsgBox::IdOk: return QStringLiteral("OK");
        case MsgBox::IdCancel: return QStringLiteral("Отмена");
        case MsgBox::IdAbort: return QStringLiteral("Прервать");
        case MsgBox::IdRetry: return QStringLiteral("Повтор");
        case MsgBox::IdIgnore: return QStringLiteral("Пропустить");
        case MsgBox::IdYes: return QStringLiteral("Да");
        case MsgBox::IdNo: return QStringLiteral("Нет");
    }
    return QStringLiteral("OK");
}

// Only the bits kept by this mask are compared with the MsgBox icon values. Any other combination,
// including none, shows no icon.
QMessageBox::Icon IconOf(unsigned flags) {
    switch (flags & 0x70) {
        case MsgBox::IconError: return QMessageBox::Critical;
        case MsgBox::IconQuestion: return QMessageBox::Question;
        case MsgBox::IconWarning: return QMessageBox::Warning;
        case MsgBox::IconInformation: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// The dialog is a member, so destroying the returned port closes the window. The label and bar are
// its children and are deleted with it.
class TStatusWindow : public TProgressPort {
public:
    TStatusWindow(QWidget* owner, const std::string& caption) : dialog_(owner) {
        dialog_.setWindowTitle(QString::fromStdString(caption));
        dialog_.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        dialog_.setObjectName(QStringLiteral("StatusWindow"));
        auto* layout = new QVBoxLayout(&dialog_);
        label_ = new QLabel(&dialog_);
        label_->setMinimumWidth(320);
        bar_ = new QProgressBar(&dialog_);
        bar_->setRange(0, 100);
        bar_->hide();
        layout->addWidget(label_);
        layout->addWidget(bar_);
        dialog_.show();
        // The window is shown and painted before the constructor returns, so it appears even if
        // the caller starts long work at once.
        Pump();
    }
    void SetProgress(int percent) override {
        bar_->show();
        // The bar stays hidden until the first progress call, so a window that only shows a status
        // has just the label. Values above 100 are clamped to the bar's range.
        bar_->setValue(percent > 100 ? 100 : percent);
        Pump();
    }
    void ShowStatus(const std::string& text) override {
        label_->setText(QString::fromStdString(text));
        Pump();
    }

private:
    // repaint paints at once rather than scheduling a paint. processEvents then lets other pending
    // events, input included, be handled during the caller's work.
    void Pump() {
        dialog_.repaint();
        QCoreApplication::processEvents();
    }
    QDialog dialog_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

}  // namespace

// An open modal dialog comes first, so a box raised from inside a dialog stays above it. Otherwise
// the owner set by SetOwner is used, then the active window, which may be null.
QWidget* TQtUserInterface::Owner() const {
    if (QWidget* active = QApplication::activeModalWidget()) return active;
    return owner_ ? owner_ : QApplication::activeWindow();
}

int TQtUserInterface::MessageBox(const std::string& text, const std::string& caption,
                                 unsigned flags) {
    // Lines of a text may be broken by a lone carriage return.
    QString shown = QString::fromStdString(text);
    // CRLF becomes LF first and any lone CR after that. In the other order each CRLF would turn
    // into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(IconOf(flags), QString::fromStdString(caption), shown, QMessageBox::NoButton,
                    Owner());
    box.setObjectName(QStringLiteral("MessageBox"));
    const std::vector<MsgBox::Result> buttons = MessageBoxButtons(flags);
    const MsgBox::Result defaultButton = MessageBoxDefaultButton(flags);
    // Buttons are added in the order MessageBoxButtons gives. The default is set only when it is
    // among them.
    for (MsgBox::Result result : buttons) {
        QPushButton* button = box.addButton(ButtonOf(result));
        button->setText(ButtonText(result));
        if (result == defaultButton) box.setDefaultButton(button);
    }
    // Esc gives Cancel (or No) when the box has it, as the system's boxes do.
    for (MsgBox::Result escape : {MsgBox::IdCancel, MsgBox::IdNo, MsgBox::IdOk})
        if (std::find(buttons.begin(), buttons.end(), escape) != buttons.end()) {
            // The preference order is Cancel, then No, then Ok. For example, a Yes/No box answers
            // No to Esc.
            box.setEscapeButton(ButtonOf(escape));
            break;
        }
    // The hourglass of long work does not stand over a question.
    const bool waiting = waitDepth_ > 0;
    // The arrow is pushed onto the override-cursor stack above the wait cursor and popped
    // afterwards, so the wait cursor comes back when the box closes.
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int pressed = box.exec();
    if (waiting) QApplication::restoreOverrideCursor();
    // exec returns the standard-button value of the pressed button. Each offered result is mapped
    // through ButtonOf and compared with it.
    for (MsgBox::Result result : buttons)
        if (ButtonOf(result) == pressed) return result;
    // Closed by the window's close button: the Esc answer.
    for (MsgBox::Result escape : {MsgBox::IdCancel, MsgBox::IdNo})
        if (std::find(buttons.begin(), buttons.end(), escape) != buttons.end()) return escape;
    // With neither Cancel nor No offered, the first button is the answer. An empty button list
    // answers IdOk.
    return buttons.empty() ? MsgBox::IdOk : buttons.front();
}

// Each call pushes one wait cursor and must be paired with one EndWait.
void TQtUserInterface::BeginWait() {
    ++waitDepth_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TQtUserInterface::EndWait() {
    // An unmatched EndWait does nothing, so this class never pops more cursors than it pushed.
    if (waitDepth_ == 0) return;
    --waitDepth_;
    QApplication::restoreOverrideCursor();
}

void TQtUserInterface::ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

// The window's owner is chosen when the window opens.
std::unique_ptr<TProgressPort> TQtUserInterface::OpenStatusWindow(const std::string& caption) {
    return std::make_unique<TStatusWindow>(Owner(), caption);
}
