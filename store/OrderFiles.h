#pragma once
// The file sets of unsent orders in the orders folder: number + ".dbf"
// (the order table), ".cdx" (its tags) and ".ini" (its settings). An order
// exists for the program when its ".dbf" is there.
//
// A set is never seen half made, half copied or half moved, even after a
// crash or a full disk:
// - a new or copied set is written whole into a staging folder beside the
//   sets (number + ".new"), then a note (number + ".job") says it is
//   complete, then the three files are renamed into place, the table last;
// - a move writes its note (target number + ".job" naming the source and
//   the client) before the first of its three renames and the client into the
//   moved settings file after the last;
// - a drop deletes the table first, so what a crash leaves is no order.
// Recover, run at start and before each check of the folder, finishes every
// noted step, removes staging folders without a note and the index and
// settings files that have lost their table.
//
// Failures raise EOSError with the system's text, as the file helpers do.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace OrderFiles {

// The three parts of a set, in the order they are renamed into place.
inline constexpr std::string_view kParts[] = {".cdx", ".ini", ".dbf"};
// The index's side file of writers (engine/index/CdxCleanClose.h): it tells
// the next open that a writer ended without closing, so it travels with a
// moved or copied set when it is there, and goes with a dropped one.
inline constexpr std::string_view kSidePart = ".cdx.writers";

// A part of the set in the folder, found ignoring letter case.
std::filesystem::path PartOf(const std::filesystem::path& folder, std::string_view number,
                             std::string_view extension);

// True when all three parts are there.
bool Exists(const std::filesystem::path& folder, std::string_view number);
// True when any part of the number is there (the number is taken).
bool Taken(const std::filesystem::path& folder, std::string_view number);

// Order numbers of the ".dbf" files of the folder (folders excluded), in the
// order the file system lists them.
std::vector<std::string> List(const std::filesystem::path& folder);

// A fresh, empty staging folder for the number (a stale one is removed).
std::filesystem::path BeginStaging(const std::filesystem::path& folder, std::string_view number);
// Writes the staged files to the disk, notes the set as complete and renames
// its parts into place. REQUIRES: the staging folder holds all three parts.
void CommitStaging(const std::filesystem::path& folder, std::string_view number);
// Removes the staging folder of the number; never raises.
void DiscardStaging(const std::filesystem::path& folder, std::string_view number) noexcept;

// Renames the set `from` to `to` and writes ClientId = client into its
// settings. REQUIRES: `to` is not taken. Equal names (ignoring letter case)
// only write the client.
void MoveSet(const std::filesystem::path& folder, std::string_view from, std::string_view to,
             int client);

// Deletes the parts of the set and its side file, the table first, making them writable first;
// a part that cannot be deleted is left silently.
void DropSet(const std::filesystem::path& folder, std::string_view number) noexcept;

// Finishes or rolls back what a crash left (above). Returns the number of
// repairs made.
int Recover(const std::filesystem::path& folder);

// The settings file's "Options" key ClientId (0 when missing).
int ReadClientId(const std::filesystem::path& iniFile);
void WriteClientId(const std::filesystem::path& iniFile, int client);

}  // namespace OrderFiles
