/*
 * Computes the actions dialog's box states from the defaults, re-applies the dependent rule after
 * each change and turns the checked boxes into the action bit set. InitialActionsState ends by
 * calling ApplyDependentRule, so the descriptions box's enabled state comes from that rule.
 */
#include "exchange/ExchActnsRules.h"

#include "common/FileMask.h"
#include "engine/text/FileNameCase.h"

namespace fs = std::filesystem;

namespace {

bool HasFile(const fs::path& folder, const char* mask) {
    std::error_code ec;
    // A missing or unreadable folder ends the loop through ec and counts as holding no file;
    // entries that are not regular files are skipped.
    for (fs::directory_iterator it(ResolveFileName(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && MatchesFileMask(it->path().filename().string(), mask))
            return true;
    }
    return false;
}

}  // namespace

TExchActionsState InitialActionsState(const TExchActionsDefaults& d) {
    TExchActionsState s;
    s.sendOrders.enabled = d.ordersPresent;
    s.sendOrders.checked = d.ordersPresent && d.defOrders;
    // Example: with orders present and DEF_ORDERS, DEF_NO_PRC and DEF_PRICE all on, orders start
    // checked, prices and descriptions start unchecked, and the rule then disables descriptions.
    const bool noPrices = s.sendOrders.checked && d.defNoPrc;
    s.getPrice.checked = d.defPrice && !noPrices;
    s.getInfo.checked = s.getPrice.checked && d.getInfo && d.defInfo && !noPrices;
    s.fileExchange.enabled = d.outFilesPresent;
    // The files box starts checked whenever the out folder holds a file.
    s.fileExchange.checked = d.outFilesPresent;
    ApplyDependentRule(s, d.getInfo);
    return s;
}

void ApplyDependentRule(TExchActionsState& s, bool getInfo) {
    s.okEnabled = s.getPrice.checked || s.sendOrders.checked || s.fileExchange.checked;
    s.getInfo.enabled = getInfo && s.getPrice.checked;
    // Unchecking prices therefore also clears descriptions.
    if (!s.getInfo.enabled) s.getInfo.checked = false;
}

uint8_t ActionSetOf(const TExchActionsState& s) {
    uint8_t set = 0;
    // Example: prices and orders checked give 1 | 4 = 5.
    if (s.getPrice.checked) set |= ExchGetPrice;
    if (s.getInfo.checked) set |= ExchGetInfo;
    if (s.sendOrders.checked) set |= ExchSendOrders;
    if (s.fileExchange.checked) set |= ExchFileExchange;
    return set;
}

bool HasOrderFiles(const fs::path& dataFolder) {
    return HasFile(dataFolder / "orders", "*.dbf");
}

bool HasOutFiles(const fs::path& dataFolder) {
    return HasFile(dataFolder / "out", "*");
}
