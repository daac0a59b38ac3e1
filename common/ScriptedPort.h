#pragma once
// A user-interface port for tests: questions are answered from a queue the test
// fills beforehand, and every text shown (boxes and status lines), progress
// value, status window and hourglass change is recorded, so the data module and
// the exchange run headless under test.
//
// A box whose button set has one button (OK) needs no answer. A question with
// an empty queue, an answer that is not one of the box's buttons and an
// EndWait without BeginWait throw std::logic_error: they are faults of the code
// or the test, and must not look like a user's choice.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/ProgressPort.h"
#include "common/UserInterfacePort.h"

class TScriptedPort : public TUserInterfacePort, public TProgressPort {
public:
    struct TBox {
        std::string text;
        std::string caption;
        unsigned flags = 0;
        int answer = 0;
    };

    // Queues the answer (MsgBox::IdYes ...) to the next question.
    TScriptedPort& Answer(int button);
    size_t PendingAnswers() const { return answers_.size(); }

    // Every box shown, in order.
    const std::vector<TBox>& Boxes() const { return boxes_; }
    // Every text shown, in order: box texts and status lines.
    const std::vector<std::string>& Texts() const { return texts_; }
    // Status lines, of the port itself and of its status windows.
    const std::vector<std::string>& Statuses() const { return statuses_; }
    const std::vector<int>& Progress() const { return progress_; }
    // Captions of the status windows opened, and how many are open now.
    const std::vector<std::string>& StatusWindows() const { return statusWindows_; }
    int OpenStatusWindows() const { return openStatusWindows_; }
    int WaitDepth() const { return waitDepth_; }
    int MaxWaitDepth() const { return maxWaitDepth_; }
    int PendingEventCalls() const { return pendingEventCalls_; }
    // Forgets everything recorded and queued.
    void Clear();

    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void BeginWait() override;
    void EndWait() override;
    void ProcessPendingEvents() override { ++pendingEventCalls_; }
    std::unique_ptr<TProgressPort> OpenStatusWindow(const std::string& caption) override;

    void SetProgress(int percent) override { progress_.push_back(percent); }
    void ShowStatus(const std::string& text) override;

private:
    class TStatusWindow;

    std::deque<int> answers_;
    std::vector<TBox> boxes_;
    std::vector<std::string> texts_;
    std::vector<std::string> statuses_;
    std::vector<int> progress_;
    std::vector<std::string> statusWindows_;
    int openStatusWindows_ = 0;
    int waitDepth_ = 0;
    int maxWaitDepth_ = 0;
    int pendingEventCalls_ = 0;
};
