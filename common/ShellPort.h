#pragma once
// Opening a file with the desktop's default handler for its kind (the
// AutoRun files). The window implements it with the desktop's services;
// tests install a fake that records what was opened. Until one is installed
// nothing is opened and false is returned.

#include <filesystem>

class TShellPort {
public:
    virtual ~TShellPort() = default;
    // Starts the file's default action without waiting; false when that failed.
    virtual bool OpenDocument(const std::filesystem::path& file) = 0;
};

// The installed port (one that opens nothing when none is).
TShellPort& CurrentShell();
// Installs a port, or none again for nullptr; returns the previous one.
TShellPort* SetShell(TShellPort* port);
