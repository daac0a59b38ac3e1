/*
 * Enforces the whole-box rule on the open order table: BrokenBox judges one row from its quantity,
 * box size and box flag, and CheckOrderBoxes applies it first to the current row and then to every
 * row. ShowBoxRuleMessage shows the error and keeps the file's counter raised while the box is up,
 * which BoxRuleMessageUp reports. Scanning rows detaches the table's scroll handlers and restores
 * them on both the normal and the failing path.
 */
#include "store/BoxRule.h"

#include <cmath>
#include <string>
#include <utility>

#include "common/DataSetHelpers.h"
#include "common/MessageBox.h"
#include "engine/data/Field.h"
#include "store/DModule.h"

namespace {

// Count of error boxes currently open; it is nonzero only while ShowBoxRuleMessage runs.
int messagesUp = 0;

}  // namespace

// Quantity 7 with box 6 leaves remainder 1, so 6 is returned; 12 leaves 0, so 0 is returned. A
// quantity of 0 or less, a box of 0 or less, or a cleared flag always passes.
int64_t BrokenBox(const TField& order, const TField& box, const TField& boxMultiple) {
    const double quantity = order.AsFloat();
    const int64_t size = box.AsLargeInt();
    if (quantity > 0 && size > 0 && boxMultiple.AsBoolean() &&
        std::fmod(quantity, static_cast<double>(size)) != 0)
        return size;
    return 0;
}

void ShowBoxRuleMessage(int64_t box) {
    // The guard lowers the counter again even when ShowErrorBox throws.
    struct TUp {
        TUp() { ++messagesUp; }
        ~TUp() { --messagesUp; }
    } up;
    ShowErrorBox("Заказ должен быть кратен " + std::to_string(box));
}

bool BoxRuleMessageUp() {
    return messagesUp > 0;
}

bool CheckOrderBoxes(TDM& dm) {
    TDbfDataSet& order = dm.hdsOrder;
    if (!order.Active() || order.IsEmpty()) return true;
    const TField* quantity = order.FindField("ORDER");
    const TField* box = order.FindField("BOX");
    const TField* multiple = order.FindField("BOX_MULT");
    if (!quantity || !box || !multiple) return true;
    // Stores a pending edit first, so the check reads the stored values; a post that fails raises
    // out of here.
    if (order.State() != dsBrowse) order.Post();
    if (const int64_t size = BrokenBox(*quantity, *box, *multiple)) {
        ShowBoxRuleMessage(size);
        return false;
    }
    // The other rows, all of them (a filter may hide ordered ones), read
    // without the scroll check: none of them is being left.
    const bool filtered = order.Filtered();
    TBookmark broken;
    int64_t brokenBox = 0;
    {
        const TBookmark start = order.GetBookmark();
        TControlsDisabled disabled(order);
        // Without detaching, each First or Next would run the scroll handlers as if the user had
        // left a row.
        auto beforeScroll = std::exchange(order.BeforeScroll, nullptr);
        auto afterScroll = std::exchange(order.AfterScroll, nullptr);
        const auto putBack = [&] {
            order.BeforeScroll = std::move(beforeScroll);
            order.AfterScroll = std::move(afterScroll);
        };
        try {
            if (filtered) order.SetFiltered(false);
            // Stops at the first broken row; its bookmark is kept to return to it afterwards.
            for (order.First(); !order.Eof() && !brokenBox; order.Next()) {
                brokenBox = BrokenBox(*quantity, *box, *multiple);
                if (brokenBox) broken = order.GetBookmark();
            }
            // The filter goes back on before the jump to the starting bookmark.
            if (filtered) order.SetFiltered(true);
            order.GotoBookmark(start);
        } catch (...) {
            putBack();
            throw;
        }
        putBack();
    }
    if (!brokenBox) return true;
    // The ordered rows keep the row in view; any other filter may not.
    if (filtered && order.Filter() != "ORDER>0") dm.SetFilter(0, std::string());
    order.GotoBookmark(broken);
    ShowBoxRuleMessage(brokenBox);
    return false;
}
