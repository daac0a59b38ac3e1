#pragma once
// The whole run of the program mirvak on an application object: the command
// line (--data-dir DIR, --screenshot FILE, the switches the window reads),
// one running copy per user and data folder, the data module and the main
// window, the event loop, and the data module's orderly end once the window
// has closed. main() only makes the application object and calls RunProgram;
// a test runs the same start through the hooks.

#include <functional>

#include <QStringList>

class QApplication;
class TDM;
class TMainForm;

struct TProgramHooks {
    // Called once the main window has been shown, before the event loop runs
    // (its first activation is queued by then); the window stays up until it
    // is closed.
    std::function<void(TMainForm& window, TDM& dm)> onShown;
};

// arguments: the full command line, the program's own path first. Returns
// the program's exit code.
int RunProgram(QApplication& app, const QStringList& arguments, const TProgramHooks& hooks = {});
