/*
 * Drops every byte at or below the space from both ends, then upper-cases ASCII a to z only, so "
 * cust.name " gives "CUST.NAME".
 */
#include "engine/expr/ExpNames.h"

std::string ExpNormalName(std::string_view name) {
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ') name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.remove_suffix(1);
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}
