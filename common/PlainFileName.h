#pragma once
// The one rule for a name that comes from outside the program (the supplier's
// control files, archives and server listings: order-number masks, price-list
// names, requested files, pictures, update files, user files) and is used as a
// file name: it must name a single file inside the folder it is meant for. Every
// such name goes through these functions before it becomes a path.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The longest name accepted, in bytes of UTF-8 (file systems allow 255).
inline constexpr std::size_t kMaxPlainFileNameBytes = 200;

// Why the name cannot be a single file name, as a Russian sentence
// ("имя содержит разделитель каталогов"), or nothing when it can: not empty, no
// "/" or "\\", not "." or "..", no drive prefix ("C:"), no control characters
// (C0, DEL, C1, which also keeps terminal escape sequences out), valid UTF-8,
// at most kMaxPlainFileNameBytes bytes.
std::optional<std::string> PlainFileNameFault(std::string_view name);

// True when PlainFileNameFault finds nothing.
bool IsPlainFileName(std::string_view name);

// folder / name for a name that passes the rule; raises Exception
// "Недопустимое имя файла «name»: reason" otherwise (the name shown with its
// control characters escaped).
std::filesystem::path ConfinedPath(const std::filesystem::path& folder, std::string_view name);

// The name with every control character and invalid byte written as \xNN, so
// it can be printed on a terminal or in a message as it stands.
std::string EscapedName(std::string_view name);
