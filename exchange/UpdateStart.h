#pragma once
// A received program update and its hand-over to the system.
//
// An update is the supplier's Debian package of this program, published in
// the server's "in" folder with a detached signature beside it. The session
// fetches both into the data folder (UpdatePackageName, UpdateSignatureName),
// checks the signature against the supplier's key (UpdateKey.h,
// UpdateSignature.h), and only a package whose signature holds is handed to
// the system's package installer; the program then closes, so that the
// installer replaces it.

#include <filesystem>
#include <string>
#include <vector>

inline constexpr const char* UpdatePackageName = "update.deb";
inline constexpr const char* UpdateSignatureName = "update.deb.sig";

// The one command that installs a package: the system's package tool run with
// the administrator's consent ("pkexec apt-get install --yes <package>"; apt
// refuses a package older than the installed one). The programs are looked up
// in PATH, so a test puts a fake "pkexec" first.
std::vector<std::string> UpdateInstallerCommand(const std::filesystem::path& package);

// Checks the data folder's update package against its signature once more and
// starts the installer on it without waiting. Raises Exception when the
// signature does not hold (nothing is started) and EOSError with the system's
// text when the installer cannot be started.
void StartReceivedUpdate(const std::filesystem::path& dataFolder);
