#pragma once
// Finding a file whatever the letter case of its name. The program's files are
// spelled several ways ("PARAMS.DBF", "Params.dbf") by a design made for a
// case-insensitive file system; every lookup of a file in the data folder and
// its subfolders goes through this helper.

#include <filesystem>

// The path of an existing entry whose name matches `path` ignoring letter case
// (ASCII and Windows-1251 letters, TextCase.h), component by component. A
// component that exists exactly as given is taken as it is; otherwise the folder
// is searched, and when several names match, the first in byte order wins. From
// the first component that does not exist in any spelling on, the rest of the
// path is kept as given, so a file to be created takes the spelling of the
// caller.
std::filesystem::path ResolveFileName(const std::filesystem::path& path);
