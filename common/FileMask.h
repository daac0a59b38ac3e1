#pragma once
// File-name masks with the wildcards "*" (any run of characters) and "?" (one
// character), compared ignoring letter case (TextCase.h). A mask ending in ".*"
// also matches names without any extension ("*.*" matches every name,
// "readme.*" matches "README"), so "*.*" in a settings file means every file.

#include <string_view>

bool MatchesFileMask(std::string_view name, std::string_view mask);
