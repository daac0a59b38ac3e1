/*
 * Builds the Knuth-Morris-Pratt prefix table in one thread-local vector reused across searches, so
 * a long-pattern search allocates only when the vector must grow.
 */
#include "engine/expr/ExpTextSearch.h"

namespace {

std::vector<uint32_t>& Table() {
    thread_local std::vector<uint32_t> table;
    return table;
}

}  // namespace

const std::vector<uint32_t>& exp_search_detail::PrefixTable(std::string_view pattern) {
    std::vector<uint32_t>& prefix = Table();
    prefix.assign(pattern.size(), 0);
    uint32_t k = 0;
    // prefix[i] is the length of the longest proper prefix of pattern[0..i] that is also its
    // suffix; for "ABAB" it is 0, 0, 1, 2.
    for (size_t i = 1; i < pattern.size(); ++i) {
        while (k > 0 && pattern[i] != pattern[k]) k = prefix[k - 1];
        if (pattern[i] == pattern[k]) ++k;
        prefix[i] = k;
    }
    return prefix;
}

void exp_search_detail::ReleaseTable() {
    // Swapping with an empty vector frees the capacity, which clearing would keep.
    std::vector<uint32_t>().swap(Table());
}
