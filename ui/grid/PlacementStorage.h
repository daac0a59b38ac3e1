#pragma once
// A window's placement storage: the INI file (Windows-1251) in which a window
// keeps its position and its grids keep their column layouts. Grids link
// themselves to it; Save and Load first let the owner write or read its own
// values (OnSave, OnLoad), then call every linked grid. Without a file
// nothing is written or read.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TIniFile;

class TPlacementLink {
public:
    virtual ~TPlacementLink() = default;
    virtual void SaveLayout() = 0;
    virtual void LoadLayout() = 0;
};

class TPlacementStorage {
public:
    TPlacementStorage();
    // The INI file (e.g. data folder + program name + ".ini").
    explicit TPlacementStorage(const std::filesystem::path& iniFile);
    ~TPlacementStorage();
    TPlacementStorage(const TPlacementStorage&) = delete;
    TPlacementStorage& operator=(const TPlacementStorage&) = delete;

    void SetFileName(const std::filesystem::path& iniFile);
    // The open file; nullptr when there is none.
    TIniFile* IniFile() const { return ini_.get(); }

    // The storage's own section property; the grids' sections lie under it.
    const std::string& IniSection() const { return section_; }
    void SetIniSection(std::string section) { section_ = std::move(section); }
    // IniSection followed by "\" when set, empty otherwise.
    std::string Root() const;

    void Link(TPlacementLink* link);
    void Unlink(TPlacementLink* link);

    // The owner's values, then every linked grid's layout.
    void Save();
    void Load();
    std::function<void(TIniFile&)> OnSave;
    std::function<void(TIniFile&)> OnLoad;

private:
    std::unique_ptr<TIniFile> ini_;
    std::string section_;
    std::vector<TPlacementLink*> links_;
};
