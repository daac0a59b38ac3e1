#pragma once
// Control lists: the one-shot instruction files "params.inf" and
// "clients.inf" and the lists the exchange reads. Text in Windows-1251, one
// "KEY=value" entry per line, CR LF or LF line ends.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a control file as UTF-8, without their line ends. Raises
// EOSError when the file cannot be read.
std::vector<std::string> ReadControlFile(const std::filesystem::path& path);

// Splits Windows-1251 text into UTF-8 lines (CR LF, LF or a lone CR end a
// line; a final line end makes no empty line).
std::vector<std::string> ControlLinesFromBytes(std::string_view bytes);

// The value of the first line whose key (the text before the first "=",
// trimmed) equals key ignoring letter case; nothing when no line has it.
std::optional<std::string> ControlValue(const std::vector<std::string>& lines,
                                        std::string_view key);
