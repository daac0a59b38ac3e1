/*
 * Keeps one compiled expression tree and the comparison settings used to build it. The constructor
 * and each setting change rebuild the tree through TExpParser, using the global registry and the
 * link. Run points the shared context at a record, resets it, evaluates the root and stores the
 * result type. Every Evaluate variant, EvaluateKey and KeyShape go through Run and only
 * reinterpret the value it returns.
 */
#include "engine/expr/ExpHandler.h"

#include "engine/base/Exception.h"
#include "engine/expr/ExpDateText.h"
#include "engine/expr/ExpRegistry.h"
#include "engine/expr/ExpUserLink.h"
#include "engine/base/MessageFormat.h"

TExpHandler::TExpHandler(const TExpUserLink* link, std::string_view text, bool sqlStyle)
    : link_(link) {
    // The wildcards are swapped before the first compile, so the constructor's compile already
    // uses them.
    if (sqlStyle) {
        settings_.many = '%';
        settings_.one = '_';
    }
    context_.link = link_;
    SetExpression(text);
}

TExpHandler::~TExpHandler() = default;

void TExpHandler::SetExpression(std::string_view text) {
    text_.assign(text);
    Recompile();
}

void TExpHandler::Recompile() {
    // Everything is cleared before parsing, so a Compile that throws leaves no tree, empty compile
    // info and an Unknown result type.
    root_.reset();
    info_ = TExpCompileInfo{};
    resultType_ = TExpType::Unknown;
    TExpCompareSettings settings = settings_;
    // The OEM flag is read from the link on every compile instead of being stored, so a changed
    // TranslateASCII takes effect at the next recompile. Without a link it is false.
    settings.oem = link_ != nullptr && link_->TranslateASCII();
    TExpParser parser(ExpGlobalRegistry(), link_, settings);
    // Info is filled in a local and moved in only after Compile returns.
    TExpCompileInfo info;
    root_ = parser.Compile(text_, info);
    info_ = std::move(info);
}

void TExpHandler::SetCaseInsensitive(bool value) {
    settings_.caseInsensitive = value;
    // With no text there is nothing to rebuild; the setting is kept for the next SetExpression.
    if (!text_.empty()) Recompile();
}

void TExpHandler::SetPartialCompare(bool value) {
    settings_.partial = value;
    if (!text_.empty()) Recompile();
}

TExpValue TExpHandler::Run(const TExpTableAccess* record) {
    if (!root_) {
        resultType_ = TExpType::Unknown;
        return TExpValue{};
    }
    context_.record = record;
    // The record is set before Reset, and each evaluation starts from a reset context.
    context_.Reset();
    const TExpValue value = root_->Evaluate(context_);
    resultType_ = value.type;
    return value;
}

TExpValue TExpHandler::Evaluate() {
    // Without a link the record is null, so any table function in the expression raises.
    return Run(link_ != nullptr ? link_->Table() : nullptr);
}
TExpValue TExpHandler::Evaluate(const TExpTableAccess& record) {
    return Run(&record);
}

bool TExpHandler::EvaluateBoolean() {
    const TExpValue v = Evaluate();
    // Anything but a Boolean true is false, including the Unknown result of a handler without a
    // tree.
    return v.type == TExpType::Boolean && v.boolean;
}

bool TExpHandler::EvaluateBoolean(const TExpTableAccess& record) {
    const TExpValue v = Evaluate(record);
    return v.type == TExpType::Boolean && v.boolean;
}

double TExpHandler::EvaluateNumber() {
    const TExpValue v = Evaluate();
    if (!ExpIsNumeric(v.type))
        throw EDbfExpression(FormatMessage("A %s value is required but invalid", "number"));
    return v.number;
}

namespace {

// Every field is reset before the switch, so no value from the previous key survives into the new
// one.
void ToKey(const TExpValue& v, TKeyVariant& key) {
    // Reset field by field so that the text keeps its storage between keys.
    key.kind = TKeyVariant::Kind::Empty;
    key.text.clear();
    key.number = 0;
    key.date = 0;
    key.boolean = false;
    key.nullFlag = -1;
    switch (v.type) {
        case TExpType::Text:
            key.kind = TKeyVariant::Kind::Text;
            key.text.assign(v.text);
            break;
        case TExpType::Number:
        // DateTime keeps its raw number, while Date is turned into a day number by ExpDayNumber.
        case TExpType::DateTime:
            key.kind = TKeyVariant::Kind::Number;
            key.number = v.number;
            break;
        case TExpType::Date:
            key.kind = TKeyVariant::Kind::Date;
            key.date = ExpDayNumber(v.number);
            break;
        case TExpType::Boolean:
            key.kind = TKeyVariant::Kind::Boolean;
            key.boolean = v.boolean;
            break;
        // Empty, Unknown and any other type leave the key Empty.
        default:
            break;
    }
}

}  // namespace

void TExpHandler::EvaluateKey(TKeyVariant& key) {
    ToKey(Evaluate(), key);
}

void TExpHandler::EvaluateKey(const TExpTableAccess& record, TKeyVariant& key) {
    ToKey(Evaluate(record), key);
}

TExpKeyShape TExpHandler::KeyShape() {
    // Evaluates against the current record, so a Text key's length is the length of that record's
    // value.
    TKeyVariant key;
    EvaluateKey(key);
    switch (key.kind) {
        case TKeyVariant::Kind::Text:
            return {'C', static_cast<int>(key.text.size())};
        case TKeyVariant::Kind::Boolean:
            return {'C', 1};
        case TKeyVariant::Kind::Number:
            return {'N', 8};
        case TKeyVariant::Kind::Date:
            return {'D', 8};
        default:
            return {'C', 10};
    }
}

std::string TExpHandler::Render() const {
    std::string out;
    if (root_) root_->Render(out);
    return out;
}
