#pragma once
// Opening files with the desktop's default handler (the AutoRun files).

#include "common/ShellPort.h"

class TQtShell : public TShellPort {
public:
    bool OpenDocument(const std::filesystem::path& file) override;
};
