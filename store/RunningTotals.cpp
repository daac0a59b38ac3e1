// The running totals of the open order: the record count under the record
// filter, the ordered lines and the order sum, each written to the main
// window only when its text changes; and Recount, one walk over the visible
// rows with the formula compiled anew.
#include <charconv>
#include <cmath>
#include <string>

#include "common/DataSetHelpers.h"
#include "common/Hourglass.h"
#include "common/MainWindowPort.h"
#include "common/RussianPlural.h"
#include "engine/base/Exception.h"
#include "engine/data/TableHandler.h"
#include "engine/expr/ExpHandler.h"
#include "engine/index/CdxTag.h"
#include "engine/table/DbfRecordView.h"
#include "store/DModule.h"

namespace {

// Two decimals with "." whatever the locale.
std::string Money(double value) {
    char buffer[64];
    // -0.00 would show for a sum that came back to zero by rounding.
    if (std::fabs(value) < 0.005) value = 0;
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

}  // namespace

void TDM::ShowTotals() {
    if (totalsHeld_) return;
    std::string count = CountOf(recordCount_, "позиция", "позиции", "позиций");
    std::string lines = "Позиций: " + std::to_string(orderedLines_);
    std::string sum = "Сумма: " + Money(orderSum_) + " р.";
    const bool first = !totalsShown_;
    totalsShown_ = true;
    if (first || count != recordCountText_) {
        recordCountText_ = std::move(count);
        if (mainWindow_) mainWindow_->SetRecordCountText(recordCountText_);
    }
    if (first || lines != orderedLinesText_) {
        orderedLinesText_ = std::move(lines);
        if (mainWindow_) mainWindow_->SetStatusPanelText(5, orderedLinesText_);
    }
    if (first || sum != orderSumText_) {
        orderSumText_ = std::move(sum);
        if (mainWindow_) mainWindow_->SetStatusPanelText(4, orderSumText_);
    }
}

void TDM::HoldTotals(bool held) {
    totalsHeld_ = held;
    if (!held) ShowTotals();
}

void TDM::SetOrderedLines(int count) {
    orderedLines_ = count;
    ShowTotals();
}

void TDM::ResetTotals() {
    recordCount_ = 0;
    orderedLines_ = 0;
    orderSum_ = 0;
    ShowTotals();
}

void TDM::Recount(bool count, bool sum) {
    if (!hdsOrder.Active() || !formulaAttached_) return;
    // A quantity being typed counts as it stands.
    PostIfEditing(hdsOrder);
    CompilePriceExpression();

    THourglass hourglass;
    TControlsDisabled disabled(hdsOrder);
    if (!sum) {
        // The count alone is the dataset's exact count: the row list it
        // builds is the one the grid shows next, so the work is not lost.
        if (count) recordCount_ = hdsOrder.RecordCount();
        ShowTotals();
        return;
    }
    TTableHandler& handler = *hdsOrder.Handler();
    TDbfRecordFile& file = handler.File();
    const int orderIndex = orderField_->FieldNo() - 1;
    int rows = 0;
    double total = 0;
    std::string fault;
    walking_ = true;
    walkDelay_ = ClientDelay();
    auto visit = [&](int recNo, const char* record) {
        ++rows;
        TDbfRecordView row(file, const_cast<char*>(record));
        row.SetRecNo(recNo);
        const double quantity = row.GetNumber(orderIndex);
        try {
            // Every row is priced: a formula that fails on a row is
            // reported here even when nothing is ordered there.
            const double price = RowPrice(&row);
            total += quantity * price;
        } catch (const Exception& e) {
            // The row counts without a price, like the grid shows it.
            if (fault.empty()) fault = e.Message();
        }
        return true;
    };
    try {
        // The sum does not depend on the order: without a key range or a
        // tag that holds only some records, the visible rows are those of
        // the table in its own order, read in large chunks instead of one
        // by one in the order of the tag.
        TCdxTag* tag = handler.ActiveTag();
        if (tag && !handler.HasRange() && !handler.EmptyRange() && !tag->HasFor()) {
            file.ForEachRecord([&](int recNo, std::string_view record) {
                if (!handler.IsVisible(recNo, record.data())) return true;
                return visit(recNo, record.data());
            });
        } else {
            handler.ForEachVisible(visit);
        }
    } catch (...) {
        walking_ = false;
        throw;
    }
    walking_ = false;
    if (count) recordCount_ = rows;
    if (sum) orderSum_ = total;
    ShowTotals();
    if (!fault.empty() && reportedFormulaFault_ != PriceExpression->Expression()) {
        reportedFormulaFault_ = PriceExpression->Expression();
        throw EDbfExpression(fault);
    }
}
