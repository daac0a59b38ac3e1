#pragma once
// Moving an unpacked tree into its target folder all or nothing: either every
// file and folder ends up in place, replacing files of the same name
// (read-only ones too), or the target is left exactly as it was.
//
// Names are matched ignoring letter case, the way the program finds every file
// of its data folder: an item "PRICE.DBF" replaces an existing "price.dbf" and
// keeps that spelling, and an item of folder "Images" goes into an existing
// "images".

#include <filesystem>
#include <string>
#include <vector>

struct TTreeItem {
    std::string path;  // relative to the roots, "/" between parts, UTF-8
    bool folder = false;
};

// Moves the items from sourceRoot into targetRoot. REQUIRES: a folder comes
// before the items inside it; no two items are equal ignoring case; every
// item exists under sourceRoot. A file meeting an existing folder, or a folder
// meeting an existing file, fails before anything is changed. Any failure
// (raised as EOSError with the system's text) undoes what was done; items
// already moved are then gone from sourceRoot.
void MoveTreeInto(const std::filesystem::path& sourceRoot, const std::vector<TTreeItem>& items,
                  const std::filesystem::path& targetRoot);
