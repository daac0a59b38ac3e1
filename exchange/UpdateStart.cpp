/*
 * Verifies the data folder's received update package and hands it to the package installer.
 * StartReceivedUpdate finds the key, reads the signature within MaxSignatureBytes, and starts the
 * installer detached only when CheckDetachedSignature returns Good.
 */
#include "exchange/UpdateStart.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "common/ChildProcess.h"
#include "common/Exceptions.h"
#include "engine/text/FileNameCase.h"
#include "exchange/UpdateKey.h"
#include "exchange/UpdateSignature.h"

namespace fs = std::filesystem;

namespace {

std::string ReadSignature(const fs::path& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    // A missing or oversized signature file gives an empty string, which cannot verify, so both
    // end in the same refusal.
    if (ec || size > static_cast<uintmax_t>(MaxSignatureBytes)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::string> UpdateInstallerCommand(const fs::path& package) {
    // apt takes a local package only by a path that holds a "/".
    return {"pkexec", "apt-get", "install", "--yes", fs::absolute(package).lexically_normal().string()};
}

void StartReceivedUpdate(const fs::path& dataFolder) {
    const fs::path package = ResolveFileName(dataFolder / UpdatePackageName);
    const std::optional<fs::path> key = FindUpdateKey(dataFolder);
    const std::string signature = ReadSignature(ResolveFileName(dataFolder / UpdateSignatureName));
    if (!key || CheckDetachedSignature(package, signature, *key) != TSignatureCheck::Good)
        throw Exception("Обновление программы " + package.string() +
                        " не установлено: подпись не подтверждена");
    const std::vector<std::string> command = UpdateInstallerCommand(package);
    // errno is cleared first so that a failure setting no error code is reported as ENOENT, not as
    // an earlier call's leftover.
    errno = 0;
    if (!StartDetachedProcess(command.front(), {command.begin() + 1, command.end()}))
        RaiseOSError(errno ? errno : ENOENT, command.front());
}
