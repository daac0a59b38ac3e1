/*
 * Carries out the text comparisons of the expression operators: ExpCompareText trims both sides,
 * optionally upper-cases them, hands a right side with a wildcard at either end to ExpPatternMatch
 * and otherwise orders the texts with AnsiCompareStr. Work copies go to the caller's scratch
 * strings, so the views being compared may point into them.
 */
#include "engine/expr/ExpTextCompare.h"

#include <string>

#include "engine/text/AnsiText.h"
#include "engine/expr/ExpCaseMap.h"
#include "engine/expr/ExpTextSearch.h"

namespace {

// text mapped through map into scratch (text may already live in scratch).
std::string_view MapInto(const unsigned char* map, std::string_view text, std::string& scratch) {
    // When text already lies in scratch, as on the second mapping of a side, it is mapped in
    // place; resizing could move the buffer under it.
    if (text.data() != scratch.data()) scratch.resize(text.size());
    ExpMapText(map, text, scratch.data());
    return std::string_view(scratch.data(), text.size());
}

// Position by position, the one-character wildcard standing for any character.
bool MatchesAt(std::string_view pattern, std::string_view text, char one) {
    // The caller guarantees that text is as long as pattern.
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != one && pattern[i] != text[i]) return false;
    return true;
}

}  // namespace

std::string_view ExpTrimRight(std::string_view text) {
    text = text.substr(0, ExpUnpaddedLength(text));
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

std::string_view ExpTrimLeft(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    return text;
}

bool ExpPatternMatch(std::string_view pattern, std::string_view text, char many, char one) {
    if (pattern.empty()) return false;
    // At most two wildcards are stripped below, so a text shorter than the rest cannot match:
    // "*AB*" rejects any one-character text at once.
    if (pattern.size() > 2 && text.size() < pattern.size() - 2) return false;
    const bool leading = pattern.front() == many;
    if (leading) {
        if (pattern.size() == 1) return true;
        pattern.remove_prefix(1);
    }
    const bool trailing = pattern.back() == many;
    if (trailing) {
        if (pattern.size() == 1) return true;
        pattern.remove_suffix(1);
    }
    // With a leading wildcard the rest is searched for literally, so a one-character wildcard
    // there matches only itself.
    if (leading) return ExpFind(text, pattern) != std::string_view::npos;
    if (trailing) {
        // Only a trailing wildcard: the one-character wildcards of the pattern
        // are copied into the text at their own positions, then the pattern is
        // looked for anywhere in the text (so 'M8*' also finds 'Bolt M8').
        if (pattern.find(one) == std::string_view::npos) {
            return ExpFind(text, pattern) != std::string_view::npos;
        }
        // Example: 'M?*' against 'M8 bolt' marks it as 'M? bolt', where 'M?' is found at 0.
        std::string marked(text);
        for (size_t i = 0; i < pattern.size() && i < marked.size(); ++i) {
            if (pattern[i] == one) marked[i] = one;
        }
        return ExpFind(marked, pattern) != std::string_view::npos;
    }
    // No wildcard at either end: same length and a position-by-position match.
    return text.size() == pattern.size() && MatchesAt(pattern, text, one);
}

int ExpCompareText(std::string_view left, std::string_view right,
                   const TExpCompareSettings& settings, std::string& scratchLeft,
                   std::string& scratchRight) {
    // Emptiness is tested before trimming; an empty side orders first.
    if (left.empty() || right.empty()) {
        if (left.empty() && right.empty()) return 0;
        return left.empty() ? -1 : 1;
    }
    left = ExpTrimRight(left);
    right = ExpTrimRight(right);
    if (settings.caseInsensitive) {
        const unsigned char* upper = ExpUpperMap(settings.oem);
        left = MapInto(upper, left, scratchLeft);
        right = MapInto(upper, right, scratchRight);
    }
    // Patterns are matched after case folding but before the OEM-to-ANSI mapping, and give only
    // equal or less.
    if (settings.partial && !right.empty() &&
        (right.front() == settings.many || right.back() == settings.many))
        return ExpPatternMatch(right, left, settings.many, settings.one) ? 0 : -1;
    // OEM text is ordered by its ANSI form; a side that was upper-cased is mapped again in place
    // in its scratch.
    if (settings.oem) {
        const unsigned char* toAnsi = ExpToAnsiMap(true);
        left = MapInto(toAnsi, left, scratchLeft);
        right = MapInto(toAnsi, right, scratchRight);
    }
    const int order = AnsiCompareStr(left, right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
