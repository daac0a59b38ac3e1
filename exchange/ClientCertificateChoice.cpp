/*
 * Reads and writes one boolean in the data folder's mirvak.ini through TIniFile; an empty data
 * folder reads as off without opening any file.
 */
#include "exchange/ClientCertificateChoice.h"

#include "common/IniFile.h"

namespace {

constexpr const char* Section = "Exchange";
constexpr const char* Key = "ClientCertificate";

std::filesystem::path SettingsFile(const std::filesystem::path& dataFolder) {
    return dataFolder / "mirvak.ini";
}

}  // namespace

bool ClientCertificateChosen(const std::filesystem::path& dataFolder) {
    if (dataFolder.empty()) return false;
    TIniFile ini(SettingsFile(dataFolder));
    return ini.ReadBool(Section, Key, false);
}

void ChooseClientCertificate(const std::filesystem::path& dataFolder, bool on) {
    TIniFile ini(SettingsFile(dataFolder));
    ini.WriteBool(Section, Key, on);
}
