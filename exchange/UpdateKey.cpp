/*
 * Finds and installs the supplier's update key. FindUpdateKey tries the folder beside the running
 * program first, reached through its /proc link, then the data folder's "openssl" folder.
 * InstallUpdateKey checks a key with IsUpdateKeyFile, then copies it into that second place,
 * creating the folder and overwriting any earlier key.
 */
#include "exchange/UpdateKey.h"

#include "common/Exceptions.h"
#include "engine/text/FileNameCase.h"
#include "exchange/UpdateSignature.h"

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    // An unreadable /proc link gives an empty path, so FindUpdateKey skips the installed place and
    // looks only in the data folder.
    return ec ? fs::path{} : program.parent_path();
}

}  // namespace

std::optional<fs::path> FindUpdateKey(const fs::path& dataFolder) {
    std::error_code ec;
    const fs::path programFolder = ProgramFolder();
    if (!programFolder.empty()) {
        const fs::path installed =
            programFolder.parent_path() / "share" / "mirvak" / UpdateKeyFileName;
        if (fs::is_regular_file(installed, ec)) return installed;
    }
    const fs::path own = ResolveFileName(dataFolder / "openssl" / UpdateKeyFileName);
    if (fs::is_regular_file(own, ec)) return own;
    return std::nullopt;
}

void InstallUpdateKey(const fs::path& dataFolder, const fs::path& publicKeyPem) {
    if (!IsUpdateKeyFile(publicKeyPem))
        throw Exception("Файл " + publicKeyPem.string() +
                        " не содержит открытого ключа Ed25519 (PEM \"PUBLIC KEY\")");
    const fs::path folder = ResolveFileName(dataFolder / "openssl");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) RaiseOSError(ec, folder.string());
    const fs::path target = ResolveFileName(folder / UpdateKeyFileName);
    fs::copy_file(publicKeyPem, target, fs::copy_options::overwrite_existing, ec);
    if (ec) RaiseOSError(ec, target.string());
}
