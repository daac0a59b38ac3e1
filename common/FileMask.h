#pragma once
// File-name masks with the wildcards "*" (any run of characters) and "?" (one
// character), compared ignoring letter case (TextCase.h). As on the system the
// program was made for, a mask ending in ".*" also matches names without any
// extension ("*.*" matches every name, "readme.*" matches "README").

#include <string_view>

bool MatchesFileMask(std::string_view name, std::string_view mask);
