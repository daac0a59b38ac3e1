#pragma once
// How the layers below the user interface reach the user: message boxes, the
// hourglass cursor, pumping pending events during long work and small status
// windows. The user interface installs its implementation at start; tests
// install TScriptedPort (ScriptedPort.h). Until one is installed a headless
// port answers every box with its default button and writes the text to the
// standard error stream. Only the user-interface thread uses the port.

#include <memory>
#include <string>

#include "common/ProgressPort.h"

class TUserInterfacePort {
public:
    virtual ~TUserInterfacePort() = default;

    // A modal box owned by the application window; returns the button pressed
    // (MessageBox.h). ShowMessageBox is the way callers reach it.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // The hourglass cursor on and off; calls nest (THourglass in Hourglass.h).
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    // Lets the windows repaint and take input (Cancel buttons) between steps.
    virtual void ProcessPendingEvents() = 0;
    // A fixed window without system buttons holding one status line, shown
    // until the returned object is destroyed.
    virtual std::unique_ptr<TProgressPort> OpenStatusWindow(const std::string& caption) = 0;
};

// The installed port (the headless one when none is).
TUserInterfacePort& CurrentUserInterface();

// Installs a port, or the headless one again for nullptr; returns the port
// installed before (nullptr for the headless one). The caller keeps ownership.
TUserInterfacePort* SetUserInterface(TUserInterfacePort* port);

// Installs a port for the lifetime of the object and then restores the one
// before.
class TUserInterfaceScope {
public:
    explicit TUserInterfaceScope(TUserInterfacePort& port) : previous_(SetUserInterface(&port)) {}
    ~TUserInterfaceScope() { SetUserInterface(previous_); }
    TUserInterfaceScope(const TUserInterfaceScope&) = delete;
    TUserInterfaceScope& operator=(const TUserInterfaceScope&) = delete;

private:
    TUserInterfacePort* previous_;
};

// CurrentUserInterface().ProcessPendingEvents().
void ProcessPendingEvents();
