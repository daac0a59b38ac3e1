/*
 * Compile trims the text, pairs every '(' with its ')' once into closing_, and passes the whole
 * text to Expression. Expression fills a list of Items and then joins operators to their
 * neighbours by precedence, recursing for parentheses, call arguments and a NOT after other
 * tokens. Reference and Call look names up in the global registry first and the user link second,
 * and record widths, decimals and field indexes through info_, which points at the caller's
 * TExpCompileInfo for the compile. Subtrees with constant operands go to ExpFold.
 */
#include "engine/expr/ExpParser.h"

#include <algorithm>
#include <string>

#include "engine/text/DbfDate.h"
#include "engine/base/Exception.h"
#include "engine/expr/ExpConstant.h"
#include "engine/expr/ExpContainer.h"
#include "engine/expr/ExpDateText.h"
#include "engine/expr/ExpFieldVar.h"
#include "engine/expr/ExpFunction.h"
#include "engine/expr/ExpLexer.h"
#include "engine/expr/ExpLimits.h"
#include "engine/expr/ExpLiterals.h"
#include "engine/expr/ExpNames.h"
#include "engine/expr/ExpOperator.h"
#include "engine/expr/ExpTableField.h"
#include "engine/expr/ExpUserLink.h"
#include "engine/base/MessageFormat.h"

namespace {

[[noreturn]] void TooDeep() {
    throw EDbfExpression(
        FormatMessage("Expression is nested too deeply (more than %d levels)", kExpMaxDepth));
}

// An entry of the flat list: a node, and for an operator that has not yet
// taken its operands, that operator.
struct Item {
    std::unique_ptr<TExpNode> node;
    // pending is set only while the operator lacks operands; once joined, it goes back into the
    // list with pending null and acts as an operand at looser levels.
    TExpOperator* pending = nullptr;
};

}  // namespace

TExpParser::TExpParser(const TExpRegistry& globals, const TExpUserLink* link,
                       const TExpCompareSettings& settings)
    : globals_(globals), link_(link), settings_(settings) {}

std::unique_ptr<TExpNode> TExpParser::Compile(std::string_view text, TExpCompileInfo& info) {
    whole_ = ExpTrim(text);
    info_ = &info;
    info = TExpCompileInfo{};
    if (whole_.empty()) return nullptr;
    closing_.assign(whole_.size(), std::string_view::npos);
    std::vector<size_t> open;
    // Unmatched ')' are ignored and unmatched '(' keep npos. In "(A+(B)" the ')' closes the '(' at
    // index 3 and index 0 stays npos, so the error shows only when that '(' is reached.
    for (size_t i = 0; i < whole_.size(); ++i) {
        if (whole_[i] == '(') {
            open.push_back(i);
        } else if (whole_[i] == ')' && !open.empty()) {
            closing_[open.back()] = i;
            open.pop_back();
        }
    }
    return Expression(whole_, 1);
}

size_t TExpParser::MatchParen(std::string_view text, size_t open) const {
    // Each part is a view into whole_, so its pointer difference gives its offset; a close at or
    // beyond the part's end counts as unmatched.
    const size_t offset = static_cast<size_t>(text.data() - whole_.data());
    const size_t close = closing_[offset + open];
    if (close == std::string_view::npos || close >= offset + text.size())
        return std::string_view::npos;
    return close - offset;
}

void TExpParser::SyntaxError() const {
    throw EDbfExpression(
        FormatMessage("Syntax Error in expression \"%s\"", std::string(whole_).c_str()));
}

std::unique_ptr<TExpNode> TExpParser::Checked(std::unique_ptr<TExpNode> node) const {
    // Applied to every Item as it enters the list, so a joined tree is refused as soon as it
    // exceeds kExpMaxDepth.
    if (node->Depth() > kExpMaxDepth) TooDeep();
    return node;
}

std::unique_ptr<TExpNode> TExpParser::Expression(std::string_view text, int level) {
    if (level > kExpMaxDepth) TooDeep();
    text = ExpTrim(text);
    std::vector<Item> items;
    // operand marks where an operand is expected; after an operand, the next token must be read by
    // ExpReadOperator or a syntax error follows.
    bool operand = true;
    size_t pos = 0;
    while ((pos = ExpSkipBlanks(text, pos)) < text.size()) {
        const char c = text[pos];
        if (!operand) {
            TExpOperatorKind kind;
            size_t length = 0;
            if (!ExpReadOperator(text, pos, kind, length)) SyntaxError();
            auto op = std::make_unique<TExpOperator>(kind, settings_);
            TExpOperator* pending = op.get();
            items.push_back({std::move(op), pending});
            pos += length;
            operand = true;
            continue;
        }
        if (const size_t length = ExpNotLength(text, pos)) {
            if (items.empty()) {
                auto op = std::make_unique<TExpOperator>(TExpOperatorKind::Not, settings_);
                TExpOperator* pending = op.get();
                items.push_back({std::move(op), pending});
                pos += length;
                continue;
            }
            // A NOT after other tokens governs the whole rest of the text.
            items.push_back({Checked(
                std::make_unique<TExpContainer>(Expression(text.substr(pos), level + 1)))});
            // The rest is compiled as its own subexpression, so "A .AND. .NOT. B .OR. C" becomes A
            // .AND. ((.NOT. B) .OR. C).
            pos = text.size();
            operand = false;
            continue;
        }
        std::unique_ptr<TExpNode> node;
        if (c == '(') {
            // A parenthesis opens a deeper level, so it is refused already at kExpMaxDepth.
            if (level >= kExpMaxDepth) TooDeep();
            const size_t close = MatchParen(text, pos);
            if (close == std::string_view::npos)
                throw EDbfExpression("Missing closing parentheses");
            node = std::make_unique<TExpContainer>(
                Expression(text.substr(pos + 1, close - pos - 1), level + 1));
            pos = close + 1;
        } else if (c == '.') {
            const size_t close = text.find('.', pos + 1);
            if (close == std::string_view::npos) throw EDbfExpression("Missing closing period");
            const std::string_view word = text.substr(pos + 1, close - pos - 1);
            // Exactly one letter between periods, in any case: .t. and .T. both give true.
            if (word.size() != 1 || (ExpNormalName(word) != "T" && ExpNormalName(word) != "F"))
                throw EDbfExpression("Expecting \".T.\" or \".F.\"");
            node = std::make_unique<TExpBlnLit>(word == "T" || word == "t");
            pos = close + 1;
        } else if (ExpIsIdentStart(c)) {
            const size_t end = ExpIdentifierEnd(text, pos);
            const size_t next = ExpSkipBlanks(text, end);
            if (next < text.size() && text[next] == '(') {
                const std::string_view name = text.substr(pos, end - pos);
                pos = next;
                node = Call(text, pos, name, level);
            } else {
                node = Reference(text, pos);
            }
        } else if (c == '"' || c == '\'' || c == '[' || c == '{') {
            node = Literal(text, pos);
        } else if (c == '+' || c == '-' || ExpIsDigit(c)) {
            const size_t length = ExpNumberLength(text, pos);
            int decimals = 0;
            const double value = ExpNumberValue(text.substr(pos, length), decimals);
            info_->maxDecimals = std::max(info_->maxDecimals, decimals);
            node = std::make_unique<TExpNumLit>(value, decimals);
            pos += length;
        } else {
            SyntaxError();
        }
        items.push_back({Checked(std::move(node))});
        operand = false;
    }

    // A lone pending NOT with nothing after it still passes the joining loop and is kept without
    // operands, failing only when evaluated.
    if (items.size() == 1 && items.front().pending == nullptr) return std::move(items.front().node);
    // Operators take their operands level by level, leftmost first.
    for (int precedence = 2; precedence <= 8; ++precedence) {
        std::vector<Item> out;
        out.reserve(items.size());
        // Each operator takes the last processed Item as its left operand, so "8 - 3 - 2" joins as
        // (8 - 3) - 2 = 3.
        for (size_t i = 0; i < items.size(); ++i) {
            TExpOperator* op = items[i].pending;
            if (op == nullptr || ExpPrecedence(op->Kind()) != precedence) {
                out.push_back(std::move(items[i]));
                continue;
            }
            std::unique_ptr<TExpNode> node = std::move(items[i].node);
            std::unique_ptr<TExpNode> left, right;
            // An operator first in the list gets no left operand; except for NOT, it then fails
            // when evaluated.
            if (op->Kind() != TExpOperatorKind::Not && !out.empty()) {
                left = std::move(out.back().node);
                out.pop_back();
            }
            if (i + 1 < items.size()) right = std::move(items[++i].node);
            // Folding needs a constant right side and, except for NOT, a constant left; "2 ^ 3" is
            // handed to ExpFold, while "A + 1" stays an operator.
            const bool constant =
                right && right->Constant() &&
                (op->Kind() == TExpOperatorKind::Not || (left && left->Constant()));
            op->SetOperands(std::move(left), std::move(right));
            if (constant) node = ExpFold(std::move(node), link_);
            out.push_back({Checked(std::move(node))});
        }
        items = std::move(out);
    }
    if (items.size() != 1) throw EDbfExpression("Expression cannot be evaluated");
    return std::move(items.front().node);
}

std::unique_ptr<TExpNode> TExpParser::Reference(std::string_view text, size_t& pos) {
    // The global registry is searched first, so a global name hides a same-named variable of the
    // link.
    auto find = [&](const std::string& name) {
        std::shared_ptr<TUserDefFieldVar> variable = globals_.FindVariable(name);
        if (!variable && link_ != nullptr) variable = link_->FindVariable(name);
        return variable;
    };
    size_t end = ExpIdentifierEnd(text, pos);
    std::string name = ExpNormalName(text.substr(pos, end - pos));
    pos = end;
    std::shared_ptr<TUserDefFieldVar> variable = find(name);
    // TABLE->FIELD and TABLE.FIELD: a point (or "->") and the next identifier
    // join the name. The longer name wins when it is registered, so that a
    // table may have a field of its own name.
    for (;;) {
        size_t next = pos;
        if (text.substr(pos, 2) == "->")
            next += 2;
        else if (pos < text.size() && text[pos] == '.')
            next += 1;
        else
            break;
        if (next >= text.size() || !ExpIsIdentStart(text[next])) break;
        end = ExpIdentifierEnd(text, next);
        std::string longer = name + "." + ExpNormalName(text.substr(next, end - next));
        std::shared_ptr<TUserDefFieldVar> found = find(longer);
        // An unknown longer name never replaces a known shorter one: with CUST registered but not
        // CUST.NAME, the reference is CUST and pos stays at the point.
        if (!found && variable) break;
        name = std::move(longer);
        pos = end;
        variable = std::move(found);
        // Stop at the first registered join; while nothing is known yet, extending continues, so
        // A.B.C can match when neither A nor A.B is registered.
        if (variable) break;
    }
    if (!variable) {
        throw EDbfUnknownName(FormatMessage("There is no function for %s", name.c_str()), name,
                              false);
    }

    // Every reference can widen maxWidth and maxDecimals; a table field adds its index only the
    // first time.
    info_->maxWidth = std::max(info_->maxWidth, variable->Width());
    info_->maxDecimals = std::max(info_->maxDecimals, variable->Decimals());
    if (const auto* field = dynamic_cast<const TExpTableField*>(variable.get())) {
        auto& fields = info_->fields;
        if (std::find(fields.begin(), fields.end(), field->Index()) == fields.end())
            fields.push_back(field->Index());
    }
    return std::make_unique<TExpFieldVar>(std::move(name), std::move(variable));
}

std::unique_ptr<TExpNode> TExpParser::Call(std::string_view text, size_t& pos,
                                           std::string_view name, int level) {
    const size_t close = ExpMatchCallParen(text, pos);
    if (close == std::string_view::npos) throw EDbfExpression("Missing closing parentheses");
    // The name is resolved before any argument is compiled, so an unknown function is reported
    // ahead of errors inside its arguments.
    const std::string upper = ExpNormalName(name);
    std::shared_ptr<TUserDefFunction> function = globals_.FindFunction(upper);
    if (!function && link_ != nullptr) function = link_->FindFunction(upper);
    if (!function)
        throw EDbfUnknownName(FormatMessage("There is no function for %s", upper.c_str()), upper,
                              true);
    std::vector<std::unique_ptr<TExpNode>> arguments;
    // The call is folded only when the function is Pure and every argument compiles to a constant
    // node.
    bool constant = function->Pure();
    for (std::string_view argument : ExpSplitArguments(text.substr(pos + 1, close - pos - 1))) {
        arguments.push_back(Expression(argument, level + 1));
        constant = constant && arguments.back() && arguments.back()->Constant();
    }
    pos = close + 1;
    std::unique_ptr<TExpNode> call =
        std::make_unique<TExpFunction>(upper, std::move(function), std::move(arguments));
    if (constant) call = ExpFold(std::move(call), link_);
    return call;
}

std::unique_ptr<TExpNode> TExpParser::Literal(std::string_view text, size_t& pos) {
    const char open = text[pos];
    // There are no escapes: the first matching mark ends the literal, so [a"b] is the text a"b.
    const char close = open == '[' ? ']' : (open == '{' ? '}' : open);
    const size_t end = text.find(close, pos + 1);
    if (end == std::string_view::npos)
        throw EDbfExpression(
            FormatMessage("Missing closing \"%s\" on literal", std::string(1, open).c_str()));
    const std::string_view content = text.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    if (open != '{') return std::make_unique<TExpTextLit>(std::string(content));
    int32_t julian = TDbfDate::kEmpty;
    bool empty = false;
    // A brace literal that ExpParseDate rejects still compiles, as the empty date, rather than
    // raising an error.
    if (!ExpParseDate(content, julian, empty)) julian = TDbfDate::kEmpty;
    return std::make_unique<TExpDateLit>(julian);
}
