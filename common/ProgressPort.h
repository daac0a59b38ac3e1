#pragma once
// A progress bar and a status line of long work (the exchange window, the
// "Обновление таблиц" status window). Implementations repaint at once and pump
// pending events, so the window stays responsive between steps.

#include <string>

class TProgressPort {
public:
    virtual ~TProgressPort() = default;
    // REQUIRES: 0 <= percent; values above 100 count as 100.
    virtual void SetProgress(int percent) = 0;
    virtual void ShowStatus(const std::string& text) = 0;
};
