/*
 * Works out where the program keeps its data and prepares that folder at start. ResolveDataFolder
 * picks the folder, InstallWhenMissing fills it when PARAMS.DBF is absent, and RunAutoRunFiles
 * then consumes the instruction files found there. The local helpers normalise paths and read
 * environment variables, with an unset variable read as empty.
 */
#include "store/StartUp.h"

#include <cstdlib>
#include <system_error>

#include "common/FileHelpers.h"
#include "common/FixedFormat.h"
#include "common/IniFile.h"
#include "common/ShellPort.h"
#include "common/Version.h"
#include "engine/text/FileNameCase.h"
#include "store/Installation.h"

namespace fs = std::filesystem;

namespace {

// A failure of fs::absolute is swallowed through ec. A trailing separator is dropped by taking the
// parent: "/data/" normalises to "/data/", which has no file name, so it becomes "/data". The root
// "/" is kept as it is.
fs::path Absolute(const fs::path& path) {
    std::error_code ec;
    fs::path result = fs::absolute(path, ec).lexically_normal();
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path())
        result = result.parent_path();
    return result;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path UserDataHome() {
    const std::string xdg = Environment("XDG_DATA_HOME");
    // An empty XDG_DATA_HOME counts as unset. If HOME is unset too, the result is the relative
    // ".local/share", which Absolute then resolves against the current folder.
    if (!xdg.empty()) return xdg;
    return fs::path(Environment("HOME")) / ".local" / "share";
}

}  // namespace

fs::path ResolveDataFolder(const fs::path& programFile, std::string_view dataDirOption) {
    if (!dataDirOption.empty()) return Absolute(fs::path(std::string(dataDirOption)));
    const std::string fromEnvironment = Environment("MIRVAK_DATA_DIR");
    if (!fromEnvironment.empty()) return Absolute(fromEnvironment);
    const fs::path programFolder = Absolute(programFile).parent_path();
    if (fs::exists(ResolveFileName(programFolder / "PARAMS.DBF"))) return programFolder;
    return Absolute(UserDataHome() / "mirvak");
}

bool InstallWhenMissing(const fs::path& dataFolder) {
    std::error_code ec;
    // If the check fails with an error, the file counts as missing and installation goes ahead.
    if (fs::exists(ResolveFileName(dataFolder / "PARAMS.DBF"), ec)) return false;
    MakeInstallation(dataFolder, {});
    return true;
}

std::string VersionString(std::string_view version) {
    std::string result;
    for (int part = 0; part < 3; ++part) {
        const size_t dot = version.find('.');
        int number = 0;
        FixedFormat::TryStrToInt(version.substr(0, dot), number);
        result += FixedFormat::IntToStr(number);
        version = dot == std::string_view::npos ? std::string_view{} : version.substr(dot + 1);
    }
    return result;
}

std::string ProgramVersionString() {
    return VersionString(ProgramVersion());
}

fs::path AllUsersFolder() {
    const std::string allUsers = Environment("ALLUSERSPROFILE");
    const fs::path folder = (allUsers.empty() ? UserDataHome() : fs::path(allUsers)) / "Сартекон";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

void RunAutoRunFiles(const fs::path& dataFolder) {
    for (const fs::path& candidate :
         {dataFolder / "AutoRun.inf", dataFolder / "in" / "AutoRun.inf"}) {
        const fs::path file = ResolveFileName(candidate);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        std::string value;
        try {
            // An unreadable instruction file reads as an empty value, so nothing is opened, but
            // the file is still deleted below.
            value = TIniFile(file).ReadString("AutoRun", "Open");
        } catch (...) {
            value.clear();
        }
        if (!value.empty()) {
            fs::path target = value;
            // A value such as D:\setup\run.exe that names no existing file becomes run.exe inside
            // the instruction file's own folder.
            if (!fs::exists(ResolveFileName(target), ec)) {
                // The value's file-name part, after its last "\" (or "/").
                const size_t cut = value.find_last_of("\\/");
                target =
                    file.parent_path() / (cut == std::string::npos ? value : value.substr(cut + 1));
            }
            try {
                CurrentShell().OpenDocument(ResolveFileName(target));
            } catch (...) {
                // A program that cannot be started is not reported.
            }
        }
        // The file is deleted whatever the outcome, so each instruction runs at most once.
        ForceDeleteFile(file, false);
    }
}
