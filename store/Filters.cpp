// Record filters of the order table: the supplier's named filters from
// FILTERS, and the built-in ones for the numbers FILTERS does not hold.
#include <string>

#include "common/DataSetHelpers.h"
#include "common/Hourglass.h"
#include "common/MainWindowPort.h"
#include "engine/base/Exception.h"
#include "store/DModule.h"
#include "store/FilterText.h"

void TDM::InitFilters() {}

void TDM::FillFilters() {
    if (mainWindow_) mainWindow_->ClearFilterList();
    // New filters may have arrived: their errors are worth showing again.
    reportedFilterFault_.clear();
    if (hdsFilters.Active()) {
        TControlsDisabled disabled(hdsFilters);
        const TBookmark position = hdsFilters.GetBookmark();
        for (hdsFilters.First(); !hdsFilters.Eof(); hdsFilters.Next())
            if (mainWindow_) mainWindow_->AddFilterName(hdsFilters.FieldByName("NAME").AsString());
        if (!position.empty() && hdsFilters.BookmarkValid(position))
            hdsFilters.GotoBookmark(position);
    }
    SetFilter(0, std::string());
}

void TDM::SetFilter(int n, const std::string& text) {
    std::string expression;
    std::string supplierFilter;
    if (hdsFilters.Active() && !hdsFilters.IsEmpty() &&
        hdsFilters.SeekKey(std::to_string(n), true, false)) {
        if (mainWindow_) mainWindow_->SelectFilter(n);
        const std::string stored = hdsFilters.FieldByName("EXPRESSION").AsString();
        supplierFilter = std::to_string(n) + ":" + stored;
        expression = ReplaceFilterText(stored, text);
    } else if (n >= 0 && n <= 3) {
        // A built-in filter: the window's list shows it as well, or after a
        // new order the list would still name the filter of the last one.
        if (mainWindow_) mainWindow_->SelectFilter(n);
        if (n == 1) expression = "ORDER>0";
        if (n == 2) expression = NameFilterExpression(text);
        if (n == 3) expression = CodeFilterExpression(text);
    } else {
        // No such filter: the one in force stays.
        Recount(true, false);
        return;
    }

    const std::string previous = hdsOrder.Filter();
    const bool wasFiltered = hdsOrder.Filtered();
    {
        THourglass hourglass;
        TControlsDisabled disabled(hdsOrder);
        try {
            SetTableFilter(hdsOrder, expression);
        } catch (const Exception&) {
            // The filter in force before stays in force.
            try {
                hdsOrder.SetFiltered(false);
                hdsOrder.SetFilter(previous);
                if (wasFiltered) hdsOrder.SetFiltered(true);
            } catch (const Exception&) {
                hdsOrder.SetFiltered(false);
            }
            // Typed letter after typed letter gives the same faulty supplier
            // filter: its error is shown once.
            if (supplierFilter.empty() || supplierFilter != reportedFilterFault_) {
                reportedFilterFault_ = supplierFilter;
                throw;
            }
            return;
        }
    }
    Recount(true, false);
}
