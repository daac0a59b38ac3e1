#pragma once
// Reading the terse output of the network manager's command-line client
// ("nmcli -t"): one record a line, fields separated by ":", a ":" or "\" inside
// a value written as "\:" or "\\".

#include <string>
#include <string_view>
#include <vector>

// The fields of one line, unescaped.
std::vector<std::string> SplitTerseLine(std::string_view line);

// The lines of an output, without line breaks; empty lines left out.
std::vector<std::string> TerseLines(std::string_view output);
