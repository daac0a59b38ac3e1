#pragma once
// The user-interface port on Qt: message boxes with the box flags' buttons,
// icon and default button, the hourglass as the application's override
// cursor, pending events pumped through the event loop, and a small status
// window without system buttons.

#include "common/UserInterfacePort.h"

class QWidget;

class TQtUserInterface : public TUserInterfacePort {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void BeginWait() override;
    void EndWait() override;
    void ProcessPendingEvents() override;
    std::unique_ptr<TProgressPort> OpenStatusWindow(const std::string& caption) override;

    // The window that owns the boxes (the main window once it exists; the
    // active window otherwise).
    void SetOwner(QWidget* owner) { owner_ = owner; }

private:
    QWidget* Owner() const;

    QWidget* owner_ = nullptr;
    int waitDepth_ = 0;
};
