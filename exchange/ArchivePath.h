#pragma once
// Names of archive entries made safe to unpack: an entry lands inside the
// folder it is unpacked into or not at all. Names use "/" or "\" between
// folders (archives made on Windows use either); empty and "." parts are
// dropped; a ".." part, a name starting at the root ("/x", "\x") or with a
// drive ("C:x") is refused.

#include <string>
#include <string_view>
#include <vector>

// The parts of an entry name, or false when the name is refused. An accepted
// name may have no parts at all ("./"): the unpacking folder itself.
bool SplitArchivePath(std::string_view name, std::vector<std::string>& parts);

// Where a link entry points, as parts from the unpacking folder: a symbolic
// link's target is taken from the link's own folder (`linkFolder`, parts),
// a hard link's from the unpacking folder (pass no parts). False when the
// target is absolute or climbs out of the unpacking folder.
bool ResolveLinkTarget(const std::vector<std::string>& linkFolder, std::string_view target,
                       std::vector<std::string>& parts);

// The parts joined with "/".
std::string JoinArchivePath(const std::vector<std::string>& parts);
