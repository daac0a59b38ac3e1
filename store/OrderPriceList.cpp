// What the orders ask of the client's price lists: the description of the
// order's price list, and the plain record filters an order opens with.
#include "common/DataSetHelpers.h"
#include "common/MainWindowPort.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "store/DModule.h"
#include "engine/text/TextCase.h"
#include "store/PriceNames.h"

namespace fs = std::filesystem;

namespace {

std::string Trimmed(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string TDM::OrderPriceComment(const std::string& priceName) {
    for (const std::string& item :
         SplitPriceNameItems(hdsClients.FieldByName("PRICENAMES").AsString())) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        fs::path a(Trimmed(item.substr(0, eq))), b(Trimmed(priceName));
        if (SameText(a.replace_extension().string(), b.replace_extension().string()))
            return item.substr(eq + 1);
    }
    return {};
}

void TDM::OrderApplyFilter(int filter) {
    if (filter == 0)
        SetTableFilter(hdsOrder, "");
    else if (filter == 1)
        SetTableFilter(hdsOrder, "ORDER>0");
    // The window's filter list follows, or it would still name the filter the
    // previous order was shown with.
    if (mainWindow_ && (filter == 0 || filter == 1)) mainWindow_->SelectFilter(filter);
}
