#pragma once
// Showing a folder in the desktop's file manager. The desktop may refuse at
// once (no opener at all), or accept and then find nothing to show folders
// with: xdg-open is started, fails on its own and nobody sees it. Both count
// as not opened, so the window can name the folder to the user instead.

#include <filesystem>
#include <string>

// Whether the desktop names a program for folders: asks xdg-mime for the
// handler of inode/directory. Without xdg-mime the question cannot be asked
// and the answer is yes (the opener's own result then stands).
bool DesktopHandlesFolders();

// Opens folder in the file manager; false when the desktop refused it or has
// no program for folders.
bool OpenFolderOnDesktop(const std::filesystem::path& folder);

// The message naming a folder that could not be shown.
std::string FolderNotOpenedText(const std::filesystem::path& folder);
