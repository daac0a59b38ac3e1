#include "exchange/UpdateKey.h"

#include "engine/text/FileNameCase.h"

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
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
