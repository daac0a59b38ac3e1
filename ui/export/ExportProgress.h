#pragma once
// Progress and Cancel of an export: the window shows a progress bar with
// "Отмена"; tests script it. SetProgress lets the windows take input.

class TExportProgress {
public:
    virtual ~TExportProgress() = default;
    // REQUIRES: 0 <= percent <= 100.
    virtual void SetProgress(int percent) = 0;
    // True once the user pressed Cancel (or closed the window).
    virtual bool Cancelled() = 0;
};
