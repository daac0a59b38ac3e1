#pragma once
// The start-up services: the data folder, the version string, the all-users
// folder and the AutoRun instruction files.

#include <filesystem>
#include <string>
#include <string_view>

// The data folder: dataDirOption ("--data-dir DIR") when given, else the
// environment variable MIRVAK_DATA_DIR when set and not empty, else the
// program's own folder when it holds PARAMS.DBF (a portable installation),
// else $XDG_DATA_HOME/mirvak (or ~/.local/share/mirvak). Absolute, without a
// trailing separator. programFile is the program's own path.
std::filesystem::path ResolveDataFolder(const std::filesystem::path& programFile,
                                        std::string_view dataDirOption);

// Makes a fresh installation (Installation.h) in the data folder when it does
// not hold PARAMS.DBF yet, as on the first start of a program installed for
// the whole system; true when one was made. Raises the installer's errors.
bool InstallWhenMissing(const std::filesystem::path& dataFolder);

// "%d%d%d" of the major, minor and release numbers of a version "a.b.c.d"
// (missing parts count as 0): "3.12.0.7" gives "3120".
std::string VersionString(std::string_view version);
// The same of the program's own version.
std::string ProgramVersionString();

// $ALLUSERSPROFILE when set, else $XDG_DATA_HOME (or ~/.local/share),
// followed by "Сартекон"; created with its parents when missing (a failure
// is silent: the program keeps nothing there).
std::filesystem::path AllUsersFolder();

// Executes and removes the AutoRun instruction files of the data folder and
// of "in": each one's AutoRun/Open value is opened with the desktop's default
// handler (CurrentShell); a value naming no existing file is looked for in the
// instruction file's own folder. Every failure is silent.
void RunAutoRunFiles(const std::filesystem::path& dataFolder);
