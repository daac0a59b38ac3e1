#pragma once
// Compiles expression text into a tree of nodes. Tokens are read alternately
// in operand and operator position into a flat list; operators then take
// their operands level by level (^, then * /, + -, comparisons, NOT, AND,
// OR), each level from the left. Parenthesised parts, function arguments and
// a NOT that follows other tokens are compiled recursively.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/expr/ExpNode.h"
#include "engine/expr/ExpTextCompare.h"

class TExpRegistry;
class TExpUserLink;

// What the compiler learned about the expression besides the tree.
struct TExpCompileInfo {
    int maxWidth = 0;         // widest field or variable referenced
    int maxDecimals = 0;      // most decimals of a field, variable or number literal
    std::vector<int> fields;  // table fields referenced, in order of first use
};

class TExpParser {
public:
    TExpParser(const TExpRegistry& globals, const TExpUserLink* link,
               const TExpCompareSettings& settings);

    // Raises EDbfExpression on any error; an empty text gives nullptr.
    std::unique_ptr<TExpNode> Compile(std::string_view text, TExpCompileInfo& info);

private:
    std::unique_ptr<TExpNode> Expression(std::string_view text, int level);
    std::unique_ptr<TExpNode> Reference(std::string_view text, size_t& pos);
    std::unique_ptr<TExpNode> Call(std::string_view text, size_t& pos, std::string_view name,
                                   int level);
    std::unique_ptr<TExpNode> Literal(std::string_view text, size_t& pos);
    std::unique_ptr<TExpNode> Checked(std::unique_ptr<TExpNode> node) const;
    [[noreturn]] void SyntaxError() const;
    size_t MatchParen(std::string_view text, size_t open) const;

    const TExpRegistry& globals_;
    const TExpUserLink* link_;
    TExpCompareSettings settings_;
    std::string_view whole_;
    // For each "(" of the whole text, the ")" that closes it counting nested
    // parentheses only (npos when none); every part the compiler works on is
    // a view into the whole text, so one pass serves all nesting levels.
    std::vector<size_t> closing_;
    TExpCompileInfo* info_ = nullptr;
};
