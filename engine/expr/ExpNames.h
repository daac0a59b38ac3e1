#pragma once
// Registry names: trimmed and upper case (ASCII letters only; names are
// identifiers, optionally "TABLE.FIELD").

#include <string>
#include <string_view>

std::string ExpNormalName(std::string_view name);
