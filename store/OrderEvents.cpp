// The order table's events: the formula attached while it is open, each
// row's calculated fields, the totals kept by every post and the box rule
// when the cursor leaves a row.
#include <cmath>
#include <string>

#include "common/Exceptions.h"
#include "common/MessageBox.h"
#include "engine/base/MessageFormat.h"
#include "engine/expr/ExpHandler.h"
#include "engine/expr/ExpUserLink.h"
#include "engine/data/FieldNumeric.h"
#include "store/BoxRule.h"
#include "store/DModule.h"
#include "store/FormulaVariables.h"
#include "store/UDFRound.h"

void TDM::hdsOrderBeforeOpen() {
    const bool ascii =
        hdsParams.Active() && !hdsParams.IsEmpty() && hdsParams.FieldByName("ASCII").AsBoolean();
    hdsOrder.SetTranslateASCII(ascii);
}

void TDM::hdsOrderAfterOpen() {
    try {
        orderField_ = &hdsOrder.FieldByName("ORDER");
        // A quantity of 0 shows blank.
        if (auto* quantity = dynamic_cast<TNumericField*>(orderField_)) quantity->SetDisplayFormat("#");
        restField_ = &hdsOrder.FieldByName("REST");
        boxField_ = &hdsOrder.FieldByName("BOX");
        boxMultField_ = &hdsOrder.FieldByName("BOX_MULT");
        priceForField_ = &hdsOrder.FieldByName("PRICE_FOR");
        priceRetField_ = &hdsOrder.FieldByName("PRICE_RET");
        sumField_ = &hdsOrder.FieldByName("SUM");
        restStrField_ = &hdsOrder.FieldByName("REST_STR");
        AddFormulaVariables(
            hdsOrder.ExpressionLink(), [this] { return clientForcount_; },
            [this] { return walking_ ? walkDelay_ : ClientDelay(); });
        PriceExpression = std::make_unique<TExpHandler>(&hdsOrder.ExpressionLink());
        formulaAttached_ = true;
        CompilePriceExpression();
        // The rows read so far were calculated without the formula.
        hdsOrder.Refresh();
    } catch (...) {
        // A table whose prices cannot be computed is not shown at all.
        hdsOrder.Close();
        throw;
    }
}

void TDM::CompilePriceExpression() {
    if (!formulaAttached_) return;
    const std::string text =
        hdsClients.IsEmpty() ? std::string() : hdsClients.FieldByName("PRICE_EXPR").AsString();
    // The same formula again: compiled already, or its error shown already
    // (rows then read no price).
    if (text == PriceExpression->Expression() &&
        (PriceExpression->HasTree() || text.empty() || reportedFormulaFault_ == text))
        return;
    try {
        PriceExpression->SetExpression(text);
        reportedFormulaFault_.clear();
        // A formula of the wrong kind shows on the row the table stands on.
        if (!hdsOrder.IsEmpty()) RowPrice(nullptr);
    } catch (const Exception&) {
        reportedFormulaFault_ = text;
        throw;
    }
}

double TDM::RowPrice(const TExpTableAccess* row) {
    // An empty formula gives no price.
    if (!PriceExpression->HasTree()) return 0;
    const TExpValue value = row ? PriceExpression->Evaluate(*row) : PriceExpression->Evaluate();
    if (!ExpIsNumeric(value.type) || !std::isfinite(value.number))
        throw EDbfExpression(FormatMessage("A %s value is required but invalid", "number"));
    return value.number;
}

double TDM::ClientPriceOf(const TExpTableAccess& row) {
    if (!formulaAttached_) return 0;
    try {
        return RowPrice(&row);
    } catch (const Exception&) {
        return 0;
    }
}

int32_t TDM::ClientDelay() const {
    if (!hdsClients.Active() || hdsClients.IsEmpty()) return 0;
    return hdsClients.FieldByName("DELAY").AsInteger();
}

double TDM::ClientRetailMarkup() const {
    if (!hdsClients.Active() || hdsClients.IsEmpty()) return 0;
    return hdsClients.FieldByName("RET_FORCT").AsFloat();
}

void TDM::hdsOrderCalcFields() {
    if (!formulaAttached_) return;
    double price = 0;
    try {
        // The dataset stands on the row being calculated: the formula's
        // field references read it.
        price = RowPrice(nullptr);
    } catch (const Exception&) {
        // Shown once by the walk of Recount; the row reads no price here.
        price = 0;
    }
    priceForField_->SetAsFloat(price);
    priceRetField_->SetAsFloat(TUDFRound::Round(price * (ClientRetailMarkup() / 100 + 1), 2));
    sumField_->SetAsFloat(orderField_->AsFloat() * price);
    const int rest = restField_->AsInteger();
    restStrField_->SetAsString(rest > 0 ? std::string(static_cast<size_t>(std::min(rest, 10)), '+')
                                        : std::string());
}

void TDM::hdsOrderBeforeEdit() {
    oldQuantity_ = orderField_ ? orderField_->AsFloat() : 0;
}

void TDM::hdsOrderBeforePost() {
    if (!orderField_) return;
    const double quantity = orderField_->AsFloat();
    // An insert has no quantity before it.
    const double old = hdsOrder.State() == dsInsert ? 0 : oldQuantity_;
    orderSum_ += (quantity - old) * priceForField_->AsFloat();
    orderedLines_ += (quantity != 0 ? 1 : 0) - (old != 0 ? 1 : 0);
    oldQuantity_ = quantity;
    ShowTotals();
}

void TDM::hdsOrderBeforeScroll() {
    if (!orderField_ || hdsOrder.IsEmpty()) return;
    if (const int64_t box = BrokenBox(*orderField_, *boxField_, *boxMultField_)) {
        ShowBoxRuleMessage(box);
        Abort();
    }
}

void TDM::hdsOrderBeforeClose() {
    formulaAttached_ = false;
    orderField_ = restField_ = boxField_ = boxMultField_ = nullptr;
    priceForField_ = priceRetField_ = sumField_ = restStrField_ = nullptr;
    // The data module is going: its handler is gone already.
    if (destroyed_) return;
    // The handler was compiled against the table's link, which goes with it.
    PriceExpression = std::make_unique<TExpHandler>(nullptr);
    hdsInfo.Close();
}
