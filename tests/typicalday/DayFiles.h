#pragma once
// What the typical day reads from disk: the order packages the supplier
// received and the heads of the files the program wrote.

#include <filesystem>
#include <map>
#include <string>

namespace typical_day {

// The lines of an order package: code -> quantity.
std::map<std::string, int> PackageLines(const std::filesystem::path& table);
// "code=quantity ..." for a failure message.
std::string Text(const std::map<std::string, int>& lines);
// Whether the folder holds the file under that name in any letter case (as
// the program looks its files up).
bool ExistsAnyCase(const std::filesystem::path& file);
// The first bytes of a file; empty when it cannot be read.
std::string FileHead(const std::filesystem::path& file, int bytes);

}  // namespace typical_day
