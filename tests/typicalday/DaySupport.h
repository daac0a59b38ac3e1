#pragma once
// Support of the typical-day test: the reference supplier server of the
// test's own, shell commands, the numbered screenshots of each step, and the
// answers to the modal windows the program opens (a timer looks at the
// active modal window and answers what the day expects next; anything else
// is a failure with its text, closed so that the day can go on).

#include <QString>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace typical_day {

// Runs a shell command line; its exit code.
int Shell(const std::string& command);
std::string Quoted(const std::filesystem::path& path);
// A free loopback port.
int FreePort();

// scripts/supplier-server on a folder of its own: a demo supplier started
// over HTTPS on a free port; stopped when the object goes.
class TSupplierServer {
public:
    explicit TSupplierServer(std::filesystem::path root);
    ~TSupplierServer();
    TSupplierServer(const TSupplierServer&) = delete;
    TSupplierServer& operator=(const TSupplierServer&) = delete;

    // Fills the root with the demo supplier of that many price rows (before
    // Start).
    void MakeDemo(int rows);
    void Start();
    void Stop();
    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path UserRoot() const { return root_ / "users" / "demo"; }
    int Port() const { return port_; }

private:
    std::filesystem::path root_;
    int port_ = 0;
    bool running_ = false;
};

// Screenshots numbered in the order taken: folder/NN-step.png.
class TShots {
public:
    explicit TShots(std::filesystem::path folder);
    void Take(QWidget* window, const std::string& step);
    // The active modal window, else the active window.
    void TakeActive(const std::string& step);
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    int next_ = 1;
};

// What a modal window shows: its class, caption and, for a message box, its text.
std::string Describe(QWidget* window);
// The visible top-level windows, the active one marked, for a failure message.
std::string TopLevels();
// Whether the window is a file dialog.
bool IsFileDialog(QWidget& window);

class TModalAnswers {
public:
    explicit TModalAnswers(TShots& shots);

    // The next modal window the day expects: matches tells it is the one,
    // answer runs once the screenshot is taken (from the event loop, not
    // from the watch, so that it may open further modal windows).
    void Expect(std::string step, std::function<bool(QWidget&)> matches,
                std::function<void(QWidget&)> answer);
    // A message box holding text under that caption, answered with the
    // button of that text.
    void ExpectBox(std::string step, const QString& text, const QString& button,
                   const QString& caption = QStringLiteral("Запрос"));
    // The window of that object name under that caption.
    void ExpectWindow(std::string step, const QString& objectName, const QString& caption,
                      std::function<void(QWidget&)> answer);
    bool Done() const { return expected_.empty(); }
    // Forgets what was still expected (a day that failed midway).
    void Forget() { expected_.clear(); }
    // What was still expected, for a failure message.
    std::string Pending() const;
    // Unexpected windows and their texts.
    const std::vector<std::string>& Failures() const { return failures_; }
    // Texts of every message box seen.
    const std::vector<std::string>& Boxes() const { return boxes_; }

private:
    struct TExpected {
        std::string step;
        std::function<bool(QWidget&)> matches;
        std::function<void(QWidget&)> answer;
    };
    void Look();

    TShots& shots_;
    QTimer timer_;
    std::deque<TExpected> expected_;
    std::vector<std::string> failures_;
    std::vector<std::string> boxes_;
};

}  // namespace typical_day
