#pragma once
// Opening files with the desktop's default handler (the AutoRun files), and
// folders with its file manager (false when it has none for folders).

#include "common/ShellPort.h"

class TQtShell : public TShellPort {
public:
    bool OpenDocument(const std::filesystem::path& file) override;
};
