#pragma once
// What the steps of one exchange session share: the status line and progress
// of the exchange window (status lines also go to the exchange log), the
// cancel check, and the result lines shown when the session ends. The session
// implements it; the receiving and sending steps only call it, so that the
// window, a command line and the tests run the same steps.

#include <string>

class TSessionServices {
public:
    virtual ~TSessionServices() = default;

    // The status line; also written to the exchange log.
    virtual void ShowStatus(const std::string& text) = 0;
    // 0..100; values above 100 count as 100.
    virtual void SetProgress(int percent) = 0;
    // Raises EAbort (after logging "Пользователь отменил операцию") when the
    // user has cancelled.
    virtual void CheckCancel() = 0;
    // A line of the result dialog, in the order the steps run.
    virtual void AddResultLine(const std::string& line) = 0;
};
