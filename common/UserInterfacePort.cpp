/*
 * Holds the installed TUserInterfacePort in a file-level pointer and falls back to a local
 * headless port while it is null. The fallback prints each box to standard error, answers with the
 * default button for its flags, and ignores the cursor, event and status calls.
 * ProcessPendingEvents forwards to whichever port is current when it is called.
 */
#include "common/UserInterfacePort.h"

#include <iostream>

#include "common/MessageBox.h"

namespace {

class THeadlessStatus : public TProgressPort {
public:
    void SetProgress(int) override {}
    void ShowStatus(const std::string&) override {}
};

// Answers every box with its default button; there is nobody to ask.
class THeadlessPort : public TUserInterfacePort {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        // The caption is prefixed only when it is non-empty, e.g. "Ошибка: text" or just "text".
        std::cerr << (caption.empty() ? "" : caption + ": ") << text << '\n';
        // The answer comes from the flags alone, so code asking for confirmation goes on as if the
        // default button had been pressed.
        return MessageBoxDefaultButton(flags);
    }
    void BeginWait() override {}
    void EndWait() override {}
    void ProcessPendingEvents() override {}
    std::unique_ptr<TProgressPort> OpenStatusWindow(const std::string&) override {
        return std::make_unique<THeadlessStatus>();
    }
};

THeadlessPort headless;
TUserInterfacePort* installed = nullptr;

}  // namespace

TUserInterfacePort& CurrentUserInterface() {
    return installed ? *installed : headless;
}

TUserInterfacePort* SetUserInterface(TUserInterfacePort* port) {
    TUserInterfacePort* previous = installed;
    installed = port;
    return previous;
}

void ProcessPendingEvents() {
    CurrentUserInterface().ProcessPendingEvents();
}
