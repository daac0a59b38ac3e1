#pragma once
// The store tests' ground: a fresh data folder made by the installer's own
// code in a scratch folder (removed afterwards), the scripted user-interface
// port installed, and a data module built against them on request.
//
//   TStoreFixture f;                      // plain installation
//   f.Port().Answer(MsgBox::IdYes);       // answers for questions to come
//   TDM& dm = f.Create();                 // runs DataModuleCreate
//   f.Destroy();                          // runs DataModuleDestroy
//
// TStoreFixture f(DemoInstallation(200)) makes the demo supplier with 200 rows.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "common/MessageBox.h"
#include "common/ScriptedPort.h"
#include "common/UserInterfacePort.h"
#include "store/DModule.h"
#include "store/Installation.h"

class TStoreFolder {
public:
    TStoreFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("mirvak-store-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TStoreFolder() {
        std::error_code ec;
        // A test may have made files read-only.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TStoreFolder(const TStoreFolder&) = delete;
    TStoreFolder& operator=(const TStoreFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline TInstallationOptions DemoInstallation(int rows = 200) {
    TInstallationOptions options;
    options.demo = true;
    options.rows = rows;
    options.server = "http://127.0.0.1:8080/";
    return options;
}

class TStoreFixture {
public:
    explicit TStoreFixture(const TInstallationOptions& options = {}) {
        MakeInstallation(folder_.Path(), options);
    }
    ~TStoreFixture() { Destroy(); }

    const std::filesystem::path& Folder() const { return folder_.Path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }
    TScriptedPort& Port() { return port_; }

    // A new data module on the folder (the previous one destroyed first).
    TDM& Create() {
        Destroy();
        dm_ = std::make_unique<TDM>(folder_.Path());
        return *dm_;
    }
    TDM& DM() { return *dm_; }
    bool HasDM() const { return dm_ != nullptr; }
    void Destroy() { dm_.reset(); }

private:
    TStoreFolder folder_;
    TScriptedPort port_;
    TUserInterfaceScope scope_{port_};
    std::unique_ptr<TDM> dm_;
};

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
