/*
 * Supports the typical-day GUI test from outside the program. Shell and Quoted run the
 * supplier-server script. TSupplierServer clears any stale server on construction, builds demo
 * data, starts on a port from FreePort and stops in its destructor. TShots numbers screenshots in
 * the order they are taken. TModalAnswers polls for the active modal window every 20 ms and
 * matches it against a first-in, first-out queue of expected steps; it answers a match through the
 * event loop and records anything else as a failure, then closes it.
 */
#include "tests/typicalday/DaySupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <cstdlib>
#include <stdexcept>

#include "tests/userlevel/UserLevel.h"

namespace fs = std::filesystem;

namespace typical_day {

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command ended by a signal gives -1 rather than an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each embedded quote becomes '\'' (close, escaped quote, reopen), so a'b turns into 'a'\''b'.
std::string Quoted(const fs::path& path) {
    std::string out = "'";
    for (const char ch : path.string()) {
        if (ch == '\'')
            out += "'\\''";
        else
            out += ch;
    }
    return out + "'";
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, and getsockname reads back the one chosen. The
    // socket is closed again so the server can bind that port itself.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// ---- TSupplierServer ----

namespace {

std::string Script() {
    return Quoted(fs::path(MIRVAK_SOURCE_DIR) / "scripts" / "supplier-server");
}

}  // namespace

TSupplierServer::TSupplierServer(fs::path root) : root_(std::move(root)) {
    // A server left behind by an earlier run that was killed.
    Shell(Script() + " stop " + Quoted(root_) + " >/dev/null 2>&1");
}

TSupplierServer::~TSupplierServer() { Stop(); }

void TSupplierServer::MakeDemo(int rows) {
    // MIRVAK_INIT is set only for the script's own environment, and a nonzero exit becomes an
    // exception.
    if (Shell("MIRVAK_INIT=" + Quoted(MIRVAK_INIT) + " " + Script() + " demo " + Quoted(root_) + " --rows " +
              std::to_string(rows) + " >/dev/null") != 0)
        throw std::runtime_error("supplier-server demo failed");
}

void TSupplierServer::Start() {
    port_ = FreePort();
    if (Shell(Script() + " start " + Quoted(root_) + " --port " + std::to_string(port_) +
              " --https >/dev/null") != 0)
        throw std::runtime_error("supplier-server start failed");
    // running_ is set only after a successful start, so Stop and the destructor never stop a
    // server this object did not start.
    running_ = true;
}

void TSupplierServer::Stop() {
    if (!running_) return;
    // Clearing the flag first means an explicit Stop followed by the destructor runs the stop
    // script once.
    running_ = false;
    Shell(Script() + " stop " + Quoted(root_) + " >/dev/null 2>&1");
}

// ---- TShots ----

TShots::TShots(fs::path folder) : folder_(std::move(folder)) {
    // Pictures from an earlier run are removed so that numbering starts cleanly at 01.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
}

void TShots::Take(QWidget* window, const std::string& step) {
    if (!window) return;
    char number[8];
    // "%02d-" gives 01-, 02-, and so on; a null window returns earlier and uses up no number.
    std::snprintf(number, sizeof number, "%02d-", next_++);
    const fs::path file = folder_ / (number + step + ".png");
    window->grab().save(QString::fromStdString(file.string()));
}

void TShots::TakeActive(const std::string& step) {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = QApplication::activeWindow();
    Take(window, step);
}

// ---- Modal windows ----

std::string Describe(QWidget* window) {
    if (!window) return "(no window)";
    std::string text = std::string(window->metaObject()->className()) + " " +
                       window->objectName().toStdString() + " \"" + window->windowTitle().toStdString() + "\"";
    if (auto* box = qobject_cast<QMessageBox*>(window)) text += ": " + box->text().toStdString();
    return text;
}

std::string TopLevels() {
    std::string text;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            text += (text.empty() ? "" : "; ") + Describe(window) + (window->isActiveWindow() ? " (active)" : "");
    return text.empty() ? "none" : text;
}

bool IsFileDialog(QWidget& window) { return qobject_cast<QFileDialog*>(&window) != nullptr; }

TModalAnswers::TModalAnswers(TShots& shots) : shots_(shots) {
    // The timer is a member, so polling ends when the object is destroyed.
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
}

void TModalAnswers::Expect(std::string step, std::function<bool(QWidget&)> matches,
                           std::function<void(QWidget&)> answer) {
    // Steps are appended at the back while Look only ever tests the front, so windows must arrive
    // in the order they were expected.
    expected_.push_back({std::move(step), std::move(matches), std::move(answer)});
}

void TModalAnswers::ExpectWindow(std::string step, const QString& objectName, const QString& caption,
                                 std::function<void(QWidget&)> answer) {
    Expect(
        std::move(step), [objectName](QWidget& w) { return w.objectName() == objectName; },
        [this, caption, answer = std::move(answer)](QWidget& w) {
            // A wrong caption is recorded as a failure, but the answer still runs so the day can
            // go on.
            if (w.windowTitle() != caption)
                failures_.push_back("caption of " + Describe(&w) + ", expected \"" + caption.toStdString() + "\"");
            answer(w);
        });
}

void TModalAnswers::ExpectBox(std::string step, const QString& text, const QString& button,
                              const QString& caption) {
    Expect(
        std::move(step),
        [text](QWidget& w) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            return box && box->text().contains(text);
        },
        [this, button, caption](QWidget& w) {
            if (w.windowTitle() != caption)
                failures_.push_back("caption of " + Describe(&w) + ", expected \"" + caption.toStdString() + "\"");
            if (!userlevel::ClickButton(button, &w)) {
                failures_.push_back("no button \"" + button.toStdString() + "\" on " + Describe(&w));
                // Without the button, the dialog is rejected so its modal loop ends.
                if (auto* dialog = qobject_cast<QDialog*>(&w)) dialog->reject();
            }
        });
}

std::string TModalAnswers::Pending() const {
    std::string text;
    for (const TExpected& e : expected_) text += (text.empty() ? "" : ", ") + e.step;
    return text.empty() ? "nothing" : text;
}

void TModalAnswers::Look() {
    QWidget* window = QApplication::activeModalWidget();
    // The dayAnswered mark stops later ticks from handling a window a second time while its
    // deferred answer is still pending.
    if (!window || !window->isVisible() || window->property("dayAnswered").toBool()) return;
    const QString name = window->objectName();
    // The exchange window, the hourglass windows of long work and the export's
    // progress come and go by themselves: a picture of the exchange once it has something to say.
    if (name == QLatin1String("ExchangeForm")) {
        auto* status = window->findChild<QLabel*>(QStringLiteral("stStatus"));
        // The exchange window is never answered; it is photographed once, the first time its
        // status label shows text, with dayShot marking that this has happened.
        if (!window->property("dayShot").toBool() && status && !status->text().isEmpty()) {
            window->setProperty("dayShot", true);
            shots_.Take(window, "exchange-running");
        }
        return;
    }
    if (name == QLatin1String("StatusWindow") || name == QLatin1String("TDBGridToExcelForm")) return;
    // A person answers a window once it is in front and has the keys.
    if (!userlevel::WaitActive(window, 0)) return;
    window->setProperty("dayAnswered", true);
    if (qEnvironmentVariableIsSet("MIRVAK_DAY_TRACE"))
        std::fprintf(stderr, "modal %s parent %s; windows %s\n", Describe(window).c_str(),
                     Describe(window->parentWidget()).c_str(), TopLevels().c_str());
    // Every handled message box is recorded, whether it was expected or not.
    if (auto* box = qobject_cast<QMessageBox*>(window)) boxes_.push_back(box->text().toStdString());
    // Only the front step is compared, so a window that matches a later step counts as unexpected.
    if (!expected_.empty() && expected_.front().matches(*window)) {
        TExpected next = std::move(expected_.front());
        expected_.pop_front();
        shots_.Take(window, next.step);
        // The guard drops the answer if the window is destroyed before the queued call runs.
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, window, [guard, answer = std::move(next.answer)] {
            if (guard) answer(*guard);
        });
        return;
    }
    // The failure lists the steps still pending; the window is then rejected if it is a dialog,
    // otherwise closed, on the next pass of the event loop.
    failures_.push_back("unexpected window " + Describe(window) + " (expected: " + Pending() + ")");
    shots_.Take(window, "unexpected");
    QPointer<QWidget> guard(window);
    QTimer::singleShot(0, window, [guard] {
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
            dialog->reject();
        else if (guard)
            guard->close();
    });
}

}  // namespace typical_day
