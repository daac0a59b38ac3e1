/*
 * Implements the exchange window as the run's TExchangeWindowPort. Started stores the run's
 * control, installs a TPumpingPort and shows the window modal. The other port calls then update
 * the labels, the progress bar and the memo. Ended drops the control and the port and hides the
 * window. While control_ is set, Cancel, Esc and closing are rerouted to the run instead of
 * closing the dialog. PumpEvents lets Qt repaint and deliver clicks while the run holds this
 * thread.
 */
#include "ui/exchange/ExchangeForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "common/UserInterfacePort.h"
#include "ui/common/Guard.h"

namespace {

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

// The installed port with an event pump that always reaches Qt's loop.
class TExchangeForm::TPumpingPort : public TUserInterfacePort {
public:
    // Member order matters: inner_ captures the port installed before this one replaces it, and
    // previous_ keeps what SetUserInterface returns so the destructor can reinstate it.
    TPumpingPort() : inner_(CurrentUserInterface()), previous_(SetUserInterface(this)) {}
    ~TPumpingPort() override { SetUserInterface(previous_); }
    TPumpingPort(const TPumpingPort&) = delete;
    TPumpingPort& operator=(const TPumpingPort&) = delete;

    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        return inner_.MessageBox(text, caption, flags);
    }
    void BeginWait() override { inner_.BeginWait(); }
    void EndWait() override { inner_.EndWait(); }
    void ProcessPendingEvents() override {
        inner_.ProcessPendingEvents();
        // The inner port's pump runs first, then Qt's loop is pumped whatever the inner port did.
        PumpEvents();
    }
    std::unique_ptr<TProgressPort> OpenStatusWindow(const std::string& caption) override {
        return inner_.OpenStatusWindow(caption);
    }

private:
    TUserInterfacePort& inner_;
    TUserInterfacePort* previous_;
};

TExchangeForm::TExchangeForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExchangeForm"));
    setWindowTitle(QStringLiteral("Обмен данными"));
    // A dialog border without caption buttons: only "Отмена" ends it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Fixed size; the children below are placed by absolute geometry, with no layout.
    setFixedSize(401, 233);

    stStatus = new QLabel(this);
    stStatus->setObjectName(QStringLiteral("stStatus"));
    stStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    stStatus->setGeometry(8, 8, 385, 22);
    stStatus->setTextFormat(Qt::PlainText);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(8, 38, 385, 18);

    Label1 = new QLabel(QStringLiteral("Последняя ошибка"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 64, 385, 18);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    // Read-only and out of the focus chain; not disabled, so that the text
    // stays readable and can be selected and copied.
    Memo->setReadOnly(true);
    Memo->setFocusPolicy(Qt::NoFocus);
    Memo->setGeometry(8, 84, 385, 82);

    lblRetry = new QLabel(this);
    lblRetry->setObjectName(QStringLiteral("lblRetry"));
    lblRetry->setGeometry(8, 170, 385, 20);
    lblRetry->setText(QStringLiteral("Повторная попытка через %d секунд"));
    lblRetry->hide();

    btnRetry = new QPushButton(QStringLiteral("Повторить"), this);
    btnRetry->setObjectName(QStringLiteral("btnRetry"));
    btnRetry->setGeometry(232, 196, 78, 28);
    btnRetry->setAutoDefault(false);
    btnRetry->hide();

    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(315, 196, 78, 28);
    // Cancel is the default button, so Enter also asks the run to stop.
    btnCancel->setDefault(true);

    connect(btnCancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCancelClick(); }); });
    connect(btnRetry, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnRetryClick(); }); });
}

TExchangeForm::~TExchangeForm() = default;

void TExchangeForm::btnCancelClick() {
    // During a run Cancel only asks the run to stop; the dialog rejects itself only when idle.
    if (control_)
        control_->Cancel();
    else
        QDialog::reject();
}

void TExchangeForm::btnRetryClick() {
    if (control_) control_->Retry();
}

void TExchangeForm::reject() {
    // Esc takes the same path as the Cancel button, so it never closes the window during a run.
    RunGuarded([this] { btnCancelClick(); });
}

void TExchangeForm::closeEvent(QCloseEvent* event) {
    // Only the end of the run closes the window; closing it asks the run to stop.
    if (control_) {
        event->ignore();
        RunGuarded([this] { control_->Cancel(); });
        return;
    }
    QDialog::closeEvent(event);
}

// ---- The window port ----

void TExchangeForm::Started(TExchangeControl& control) {
    control_ = &control;
    // The pumping port lives only for the run; Ended destroys it, which restores the previous
    // port.
    pump_ = std::make_unique<TPumpingPort>();
    setWindowModality(Qt::ApplicationModal);
    // Only a window without an owner is moved; an owned one keeps the placement Qt gives it.
    if (QWidget* owner = parentWidget(); !owner) {
        // Centred on the screen.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    btnCancel->setFocus();
    // One pump lets the window paint before the run takes the thread again.
    PumpEvents();
}

void TExchangeForm::Ended() {
    control_ = nullptr;
    // Destroying the port here puts back the user-interface port that was installed before
    // Started.
    pump_.reset();
    hide();
    PumpEvents();
}

void TExchangeForm::SetCaption(const std::string& caption) {
    setWindowTitle(Text(caption));
}

void TExchangeForm::SetStatus(const std::string& text) {
    stStatus->setText(Text(text));
}

void TExchangeForm::SetProgressBar(int percent) {
    // Clamped to 0..100: 130 shows 100 and -5 shows 0.
    ProgressBar->setValue(percent > 100 ? 100 : percent < 0 ? 0 : percent);
}

void TExchangeForm::SetLastError(const std::string& text) {
    // The server's texts break their lines with a lone CR.
    QString shown = Text(text);
    // CR LF is converted first so that it becomes a single break, then each lone CR; "a\r\nb\rc"
    // gives three lines a, b, c.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    Memo->setPlainText(shown);
}

void TExchangeForm::ShowRetry(bool visible) {
    btnRetry->setVisible(visible);
    lblRetry->setVisible(visible);
}

void TExchangeForm::SetRetryText(const std::string& text) {
    lblRetry->setText(Text(text));
}

void TExchangeForm::ProcessEvents() {
    PumpEvents();
}

bool TExchangeForm::ConfirmOrderSending() {
    // With no handler set, the sending counts as confirmed.
    return OnConfirmOrderSending ? OnConfirmOrderSending() : true;
}

void TExchangeForm::ShowResult(const std::vector<std::string>& lines, bool offerInFolder) {
    // With no handler set, nothing is shown.
    if (OnShowResult) OnShowResult(lines, offerInFolder);
}
