#pragma once
// The operations of the main window that the data module calls to write totals,
// counts, captions and list selections back into the window's controls. The
// main window implements it; the data module receives it when it is created and
// adds the operations it needs.

class TMainWindowPort {
public:
    virtual ~TMainWindowPort() = default;
};
