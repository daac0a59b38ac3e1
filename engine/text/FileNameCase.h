#pragma once
// File names of a table and the files beside it (memo, index) on a
// case-sensitive file system: the names the program uses were written for a
// case-insensitive one ("PRICE.DBF" and "price.dbf" are the same file there).

#include <filesystem>
#include <string>
#include <string_view>

// The path of an existing entry whose name matches `path` ignoring letter case
// (ASCII and Windows-1251 letters, TextCase.h), component by component. A
// component that exists exactly as given is taken as it is; otherwise the folder
// is searched, and when several names match, the first in byte order wins. From
// the first component that does not exist in any spelling on, the rest of the
// path is kept as given, so a file to be created takes the spelling of the
// caller. Every lookup of a file in the data folder and its subfolders, and of
// a table's memo and index files, goes through it.
std::filesystem::path ResolveFileName(const std::filesystem::path& path);

// path with its extension replaced by extension (which starts with ".").
std::string ReplaceExtension(const std::string& path, std::string_view extension);

// The file beside a table with another extension (memo, index): an existing
// file of that name in any case, otherwise the extension written in the case
// of the table's own extension ("PRICE.DBF" -> "PRICE.FPT", "order.dbf" ->
// "order.fpt"), which is how other readers on case-sensitive systems look
// for it.
std::string SiblingFileName(const std::string& tablePath, std::string_view extension);

// The table path as opened: ".DBF" added when there is no extension, made
// absolute against the current directory, then resolved ignoring case.
std::string TableFilePath(const std::string& path);

// Upper-case file name without folder and extension ("PRICE").
std::string TableNameOf(const std::string& path);
