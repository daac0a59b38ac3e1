/*
 * CurrentShell returns the installed port or, while the pointer is null, a local one whose
 * OpenDocument returns false.
 */
#include "common/ShellPort.h"

namespace {

class TNoShell : public TShellPort {
public:
    bool OpenDocument(const std::filesystem::path&) override { return false; }
};

TNoShell none;
TShellPort* installed = nullptr;

}  // namespace

TShellPort& CurrentShell() {
    return installed ? *installed : none;
}

TShellPort* SetShell(TShellPort* port) {
    TShellPort* previous = installed;
    installed = port;
    return previous;
}
