/*
 * Records every box, status line, progress value and wait of a headless run, and answers questions
 * from a queue. Status windows only forward to the port itself, so their output lands in the same
 * records, and only the open count tells them apart.
 */
#include "common/ScriptedPort.h"

#include <algorithm>
#include <stdexcept>

#include "common/MessageBox.h"

class TScriptedPort::TStatusWindow : public TProgressPort {
public:
    explicit TStatusWindow(TScriptedPort& port) : port_(port) { ++port_.openStatusWindows_; }
    // Each window holds a reference to the port, so it must be destroyed before the port.
    ~TStatusWindow() override { --port_.openStatusWindows_; }
    void SetProgress(int percent) override { port_.SetProgress(percent); }
    void ShowStatus(const std::string& text) override { port_.ShowStatus(text); }

private:
    TScriptedPort& port_;
};

TScriptedPort& TScriptedPort::Answer(int button) {
    answers_.push_back(button);
    return *this;
}

void TScriptedPort::Clear() {
    answers_.clear();
    boxes_.clear();
    texts_.clear();
    statuses_.clear();
    progress_.clear();
    statusWindows_.clear();
    // Open waits and open status windows are live state, not records, so they are kept; the
    // maximum restarts from the current depth.
    maxWaitDepth_ = waitDepth_;
    pendingEventCalls_ = 0;
}

int TScriptedPort::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    const std::vector<MsgBox::Result> buttons = MessageBoxButtons(flags);
    int answer = MsgBox::IdOk;
    // A one-button box takes nothing from the queue and returns IdOk; a question that throws does
    // so before anything is recorded.
    if (buttons.size() > 1) {
        if (answers_.empty()) throw std::logic_error("Unexpected question: " + text);
        answer = answers_.front();
        answers_.pop_front();
        if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end())
            throw std::logic_error("Scripted answer " + std::to_string(answer) +
                                   " is not a button of the question: " + text);
    }
    boxes_.push_back({text, caption, flags, answer});
    texts_.push_back(text);
    return answer;
}

void TScriptedPort::BeginWait() {
    maxWaitDepth_ = std::max(maxWaitDepth_, ++waitDepth_);
}

void TScriptedPort::EndWait() {
    if (waitDepth_ == 0) throw std::logic_error("EndWait without BeginWait");
    --waitDepth_;
}

std::unique_ptr<TProgressPort> TScriptedPort::OpenStatusWindow(const std::string& caption) {
    statusWindows_.push_back(caption);
    return std::make_unique<TStatusWindow>(*this);
}

void TScriptedPort::ShowStatus(const std::string& text) {
    statuses_.push_back(text);
    texts_.push_back(text);
}
