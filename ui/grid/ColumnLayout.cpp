/*
 * Formats and parses the per-column INI values and reorders columns by their stored positions.
 * Parsing never raises: each part that fails leaves its output untouched.
 */
#include "ui/grid/ColumnLayout.h"

#include <algorithm>
#include <charconv>

namespace {

bool ParseInt(std::string_view text, int& value) {
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // A leading '+' is skipped because from_chars rejects it. Trailing text or overflow fails, so
    // "12x" and "99999999999" leave the value as it was.
    if (*begin == '+') ++begin;
    int parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc() || result.ptr != end) return false;
    value = parsed;
    return true;
}

}  // namespace

std::string FormatColumnLayout(int position, int width) {
    return std::to_string(position) + "," + std::to_string(width);
}

std::string FormatFieldLayout(int index, int width, bool visible) {
    return std::to_string(index) + "," + std::to_string(width) + "," + (visible ? "1" : "0");
}

void ParseColumnLayout(std::string_view value, int& position, int& width) {
    const auto isCut = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    // The position runs to the first cut; "x,50" and ",50" keep it.
    size_t start = i;
    while (i < value.size() && !isCut(value[i])) ++i;
    ParseInt(value.substr(start, i - start), position);
    // Blanks and commas between the parts count as one cut.
    while (i < value.size() && isCut(value[i])) ++i;
    start = i;
    while (i < value.size() && !isCut(value[i])) ++i;
    // "  3 , 120" gives position 3 and width 120; "7" alone sets only the position.
    ParseInt(value.substr(start, i - start), width);
}

// Worked example: with order [0,1,2] and stored [2,-1,0], position 0 moves column 2 to the front,
// giving [2,0,1]. Position 1 matches no column. Position 2 moves column 0 to the end, giving
// [2,1,0]. A stored position at or past the count is never matched.
std::vector<int> ApplyStoredPositions(std::vector<int> order, const std::vector<int>& stored) {
    const int count = static_cast<int>(order.size());
    for (int position = 0; position < count; ++position) {
        int column = -1;
        for (int c = 0; c < static_cast<int>(stored.size()); ++c) {
            if (stored[static_cast<size_t>(c)] == position) {
                column = c;
                break;
            }
        }
        if (column < 0) continue;
        auto it = std::find(order.begin(), order.end(), column);
        if (it == order.end()) continue;
        order.erase(it);
        order.insert(order.begin() + position, column);
    }
    return order;
}
