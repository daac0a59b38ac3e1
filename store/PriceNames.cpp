/*
 * Splits a client's price-list text into items, then each item into file name and description.
 * SplitPriceNameItems walks the text once, sharing its position with a blank-skipping lambda: an
 * item that opens with a double quote runs to its closing quote, any other item runs to a blank or
 * a comma. ParsePriceNames then cuts each item at its first "=", so "a=b=c" gives file "a" and
 * description "b=c".
 */
#include "store/PriceNames.h"

namespace {

bool IsBlank(char c) {
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::vector<std::string> SplitPriceNameItems(std::string_view text) {
    std::vector<std::string> items;
    size_t pos = 0;
    const size_t end = text.size();
    auto skipBlanks = [&] {
        while (pos < end && IsBlank(text[pos])) ++pos;
    };
    skipBlanks();
    while (pos < end) {
        std::string item;
        if (text[pos] == '"') {
            ++pos;
            while (pos < end) {
                if (text[pos] == '"') {
                    if (pos + 1 < end && text[pos + 1] == '"') {
                        item += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += text[pos++];
            }
        } else {
            const size_t from = pos;
            while (pos < end && !IsBlank(text[pos]) && text[pos] != ',' &&
                   static_cast<unsigned char>(text[pos]) > ' ')
                ++pos;
            item.assign(text.substr(from, pos - from));
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (pos < end && text[pos] == ',') {
            // Only a comma that is the very last byte adds the empty item: "a," gives "a" and "",
            // while "a, " gives just "a".
            if (pos + 1 == end) items.emplace_back();
            ++pos;
            skipBlanks();
        }
    }
    return items;
}

std::vector<TPriceName> ParsePriceNames(std::string_view text) {
    std::vector<TPriceName> names;
    for (std::string& item : SplitPriceNameItems(text)) {
        const size_t equals = item.find('=');
        if (equals == std::string::npos)
            names.push_back({std::string(), std::move(item)});
        else
            names.push_back({item.substr(0, equals), item.substr(equals + 1)});
    }
    return names;
}
