#pragma once
// A client's list of price lists (CLIENTS.PRICENAMES): items "file=description"
// separated by commas or blanks. An item that starts with a double quote runs
// to its closing quote (two quotes inside stand for one) and may hold commas
// and blanks; blanks around items are skipped; a comma at the very end adds an
// empty item. The file name is the text before the first "=", the description
// the text after it; an item without "=" has an empty file name and is its
// own description.

#include <string>
#include <string_view>
#include <vector>

struct TPriceName {
    std::string fileName;
    std::string description;
};

// The items in their order.
std::vector<std::string> SplitPriceNameItems(std::string_view text);
std::vector<TPriceName> ParsePriceNames(std::string_view text);
