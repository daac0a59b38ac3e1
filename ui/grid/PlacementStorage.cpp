/*
 * Holds an optional INI file and a list of linked grids. Save and Load do nothing without a file;
 * with one, they run the owner's hook first and then each link in the order it was linked.
 */
#include "ui/grid/PlacementStorage.h"

#include <algorithm>

#include "common/IniFile.h"

TPlacementStorage::TPlacementStorage() = default;

TPlacementStorage::TPlacementStorage(const std::filesystem::path& iniFile) {
    SetFileName(iniFile);
}

TPlacementStorage::~TPlacementStorage() = default;

void TPlacementStorage::SetFileName(const std::filesystem::path& iniFile) {
    // An empty path drops the file, which turns later Save and Load calls into no-ops.
    if (iniFile.empty()) {
        ini_.reset();
    } else {
        ini_ = std::make_unique<TIniFile>(iniFile);
    }
}

std::string TPlacementStorage::Root() const {
    return section_.empty() ? std::string() : section_ + "\\";
}

void TPlacementStorage::Link(TPlacementLink* link) {
    // Null and already-linked pointers are ignored, so each link is called once per Save or Load.
    if (link != nullptr && std::find(links_.begin(), links_.end(), link) == links_.end()) {
        links_.push_back(link);
    }
}

void TPlacementStorage::Unlink(TPlacementLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TPlacementStorage::Save() {
    if (!ini_) return;
    if (OnSave) OnSave(*ini_);
    // Looping over a copy lets a link unlink itself or another during the call without
    // invalidating the iteration.
    const std::vector<TPlacementLink*> links = links_;
    for (TPlacementLink* link : links) link->SaveLayout();
}

void TPlacementStorage::Load() {
    if (!ini_) return;
    if (OnLoad) OnLoad(*ini_);
    const std::vector<TPlacementLink*> links = links_;
    for (TPlacementLink* link : links) link->LoadLayout();
}
