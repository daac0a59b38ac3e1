#pragma once
// File names of a table and the files beside it (memo, index) on a
// case-sensitive file system: the names the program uses were written for a
// case-insensitive one ("PRICE.DBF" and "price.dbf" are the same file there).

#include <string>
#include <string_view>

// An existing file whose name equals the last component of path ignoring
// ASCII case, in path's folder; path itself when it exists or nothing matches.
std::string ResolveFileNameCase(const std::string& path);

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
