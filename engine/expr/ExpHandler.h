#pragma once
// An expression compiled once against a table link and evaluated as often as
// needed against that table's current record (or any record buffer of the
// same layout): index keys, record filters and the price formulas.
//
// Evaluation reads fields in place and does not allocate on numeric paths;
// text results live in the tree's nodes and stay valid until the next
// evaluation. A handler is used by one thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/ExpContext.h"
#include "engine/expr/ExpNode.h"
#include "engine/expr/ExpParser.h"
#include "engine/expr/ExpValue.h"
#include "engine/expr/KeyVariant.h"

class TExpTableAccess;
class TExpUserLink;

// What an index tag built on the expression gets: key type "C", "N" or "D"
// and the key length in bytes.
struct TExpKeyShape {
    char type = 'C';
    int length = 10;
};

class TExpHandler {
public:
    // link may be null (only the global registry is seen). The SQL style uses
    // "%" and "_" as wildcards instead of "*" and "?". An empty text leaves
    // the handler without a tree.
    explicit TExpHandler(const TExpUserLink* link, std::string_view text = {},
                         bool sqlStyle = false);
    ~TExpHandler();
    TExpHandler(const TExpHandler&) = delete;
    TExpHandler& operator=(const TExpHandler&) = delete;

    // Recompiles; the previous tree is freed first, and a failed compile
    // leaves the handler without a tree (the error is raised).
    void SetExpression(std::string_view text);
    const std::string& Expression() const { return text_; }
    bool HasTree() const { return root_ != nullptr; }

    // Compare settings; changing one recompiles the current text.
    bool CaseInsensitive() const { return settings_.caseInsensitive; }
    void SetCaseInsensitive(bool value);
    bool PartialCompare() const { return settings_.partial; }
    void SetPartialCompare(bool value);

    // Evaluates against the link's table, or against record (same layout).
    // Without a tree the result has type Unknown. Sets ResultType().
    TExpValue Evaluate();
    TExpValue Evaluate(const TExpTableAccess& record);
    TExpType ResultType() const { return resultType_; }

    // A filter's answer: true only for a Boolean true.
    bool EvaluateBoolean();
    bool EvaluateBoolean(const TExpTableAccess& record);

    // The result as a number (numeric family); anything else raises
    // "A number value is required but invalid".
    double EvaluateNumber();

    // The key form for the index layer: Text as text, Number and DateTime as
    // a double, Date as a day number, Boolean as a boolean; any other type
    // (and no tree) gives an empty key.
    void EvaluateKey(TKeyVariant& key);
    void EvaluateKey(const TExpTableAccess& record, TKeyVariant& key);
    // Key type and length, from one evaluation against the current record:
    // Text "C" of the text's length, Boolean "C" 1, Number "N" 8, Date "D" 8,
    // anything else "C" 10.
    TExpKeyShape KeyShape();

    // Canonical text of the compiled tree; empty without a tree.
    std::string Render() const;

    // Largest field width and decimals seen while compiling (number literals
    // count for decimals), and the table fields used, in order of first use.
    int MaxWidth() const { return info_.maxWidth; }
    int MaxDecimals() const { return info_.maxDecimals; }
    const std::vector<int>& Fields() const { return info_.fields; }

private:
    TExpValue Run(const TExpTableAccess* record);
    void Recompile();

    const TExpUserLink* link_;
    TExpCompareSettings settings_;
    std::string text_;
    std::unique_ptr<TExpNode> root_;
    TExpCompileInfo info_;
    TExpContext context_;
    TExpType resultType_ = TExpType::Unknown;
};
