#pragma once
// Substring search for $, AT, STRTRAN and the wildcard patterns, linear in
// the lengths of text and pattern however repetitive both are (long
// patterns go through a prefix table), so that hostile texts cannot make a
// single evaluation run for hours.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace exp_search_detail {
// Knuth-Morris-Pratt prefix table of pattern, in a per-thread buffer that
// ReleaseTable gives back after very long patterns.
const std::vector<uint32_t>& PrefixTable(std::string_view pattern);
void ReleaseTable();
constexpr size_t kShortPattern = 16;
constexpr size_t kKeptTable = size_t{1} << 16;
}  // namespace exp_search_detail

// Calls visit(position) for each occurrence of pattern in text, left to right,
// until visit returns false. Overlapping occurrences are all visited when
// overlapping is true; otherwise the search resumes after each occurrence.
// An empty pattern has no occurrences.
template <typename Visit>
void ExpForEachOccurrence(std::string_view text, std::string_view pattern, bool overlapping,
                          Visit&& visit) {
    const size_t m = pattern.size();
    if (m == 0 || m > text.size()) return;
    if (m <= exp_search_detail::kShortPattern) {
        size_t pos = text.find(pattern);
        while (pos != std::string_view::npos) {
            if (!visit(pos)) return;
            pos = text.find(pattern, pos + (overlapping ? 1 : m));
        }
        return;
    }
    const std::vector<uint32_t>& prefix = exp_search_detail::PrefixTable(pattern);
    size_t j = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        while (j > 0 && text[i] != pattern[j]) j = prefix[j - 1];
        if (text[i] == pattern[j]) ++j;
        if (j == m) {
            if (!visit(i + 1 - m)) break;
            j = overlapping ? prefix[m - 1] : 0;
        }
    }
    if (m > exp_search_detail::kKeptTable) exp_search_detail::ReleaseTable();
}

// Position of the first occurrence of pattern in text, npos when none.
inline size_t ExpFind(std::string_view text, std::string_view pattern) {
    size_t found = std::string_view::npos;
    ExpForEachOccurrence(text, pattern, false, [&](size_t pos) {
        found = pos;
        return false;
    });
    return found;
}
