#include "exchange/UpdateStart.h"

#include <unistd.h>

#include <cerrno>

#include "common/ChildProcess.h"
#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "engine/text/FileNameCase.h"

namespace fs = std::filesystem;

void StartReceivedUpdate(const fs::path& dataFolder) {
    const fs::path runner = ResolveFileName(dataFolder / "RunUpdate");
    const fs::path fresh = ResolveFileName(dataFolder / "_RunUpdate");
    if (fs::is_regular_file(fresh)) {
        if (FileSizeOf(runner) >= 0) ForceDeleteFile(runner, true);
        std::error_code ec;
        fs::rename(fresh, runner, ec);
        if (ec) RaiseOSError(ec, fresh.string());
    }
    if (!StartDetachedProcess(fs::absolute(runner).string(), {std::to_string(getpid())}))
        RaiseOSError(errno ? errno : ENOENT, runner.string());
}
