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
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/MessageBox.h"
#include "common/ScriptedPort.h"
#include "common/UserInterfacePort.h"
#include "store/DModule.h"
#include "store/Installation.h"
#include "store/LocalTables.h"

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

// A table of the folder opened by itself (shared unless told), with the
// local tables' key for PARAMS and CLIENTS and its index file when it has one.
class TTableProbe {
public:
    TTableProbe(const std::filesystem::path& folder, const std::string& table,
                bool exclusive = false) {
        ds_.SetDatabaseName(folder.string());
        ds_.SetTableName(table);
        const std::string upper = [&] {
            std::string u = table;
            for (char& c : u) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            return u;
        }();
        if (upper == "PARAMS.DBF" || upper == "CLIENTS.DBF")
            ds_.SetEncryptionKey(std::string(kFixedTableKey));
        if (upper != "PARAMS.DBF") {
            const std::filesystem::path cdx = folder / (upper.substr(0, upper.size() - 4) + ".CDX");
            if (std::filesystem::exists(cdx)) ds_.SetIndexFiles({cdx.filename().string()});
        }
        ds_.SetExclusive(exclusive);
        ds_.Open();
    }
    TDbfDataSet& operator*() { return ds_; }
    TDbfDataSet* operator->() { return &ds_; }

    // The field's text of every visible record, in the order of tag (natural
    // order when empty).
    std::vector<std::string> Column(const std::string& field, const std::string& tag = "") {
        ds_.SetIndexName(tag);
        std::vector<std::string> values;
        for (ds_.First(); !ds_.Eof(); ds_.Next())
            values.push_back(ds_.FieldByName(field).AsString());
        return values;
    }

private:
    TDbfDataSet ds_;
};

// Appends clients with the given IDs and names "Клиент <id>" to CLIENTS.
inline void AddClients(const std::filesystem::path& folder, const std::vector<int>& ids) {
    TTableProbe clients(folder, "CLIENTS.DBF");
    for (int id : ids) {
        clients->Append();
        clients->FieldByName("ID").SetAsInteger(id);
        clients->FieldByName("NAME").SetAsString("Клиент " + std::to_string(id));
        clients->Post();
    }
}

// Archive headers 1..headers of client 1, each with its number and a note,
// and linesEach lines with their position and a goods name.
inline void AddArchive(const std::filesystem::path& folder, int headers, int linesEach) {
    TTableProbe h(folder, "ARCHIV_H.DBF");
    TTableProbe l(folder, "ARCHIV.DBF");
    for (int i = 1; i <= headers; ++i) {
        h->Append();
        h->FieldByName("ARCHIV_ID").SetAsInteger(i);
        h->FieldByName("CLIENTS_ID").SetAsInteger(1);
        h->FieldByName("NUMBER").SetAsString("0001-000" + std::to_string(i));
        h->FieldByName("NOTES").SetAsString("заметка " + std::to_string(i));
        h->Post();
        for (int j = 1; j <= linesEach; ++j) {
            l->Append();
            l->FieldByName("ARCHIV_ID").SetAsInteger(i);
            l->FieldByName("POSITION").SetAsInteger(j);
            l->FieldByName("NAME").SetAsString("Товар " + std::to_string(j));
            l->Post();
        }
    }
}

// Every file of the folder (not its subfolders) with its bytes.
inline std::map<std::string, std::string> FolderBytes(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadFileBytes(entry.path());
    return files;
}
