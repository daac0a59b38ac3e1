// The order files as the client rules need them: which orders belong to a
// client, and moving an order to the number and code of the client record
// being edited (its new code is not posted yet, so the orders area's
// transfer, which looks the client up, cannot serve).
#include <algorithm>
#include <string>
#include <system_error>

#include "common/Exceptions.h"
#include "store/DModule.h"
#include "store/OrderFiles.h"

namespace fs = std::filesystem;

int32_t TDM::ClientOfOrder(const std::string& name) const {
    const fs::path ini = OrderFiles::PartOf(DataFile("orders"), name, ".ini");
    if (!fs::exists(ini)) return 0;
    return OrderFiles::ReadClientId(ini);
}

std::vector<std::string> TDM::OrdersOfClient(int32_t id) const {
    std::vector<std::string> orders;
    for (const std::string& name : OrderFiles::List(DataFile("orders")))
        if (ClientOfOrder(name) == id) orders.push_back(name);
    std::sort(orders.begin(), orders.end());
    return orders;
}

std::string TDM::MoveOrderToEditedClient(const std::string& name) {
    const std::string moved = NextOrderNumber(0);
    const fs::path folder = DataFile("orders");
    // Never over another order: the code change fails with the system's text.
    if (OrderFiles::Taken(folder, moved))
        throw EOSError(std::make_error_code(std::errc::file_exists),
                       OrderFiles::PartOf(folder, moved, ".dbf").string());
    OrderFiles::MoveSet(folder, name, moved, hdsClients.FieldByName("ID").AsInteger());
    return moved;
}
