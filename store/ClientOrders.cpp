// The order files as the client rules need them: which orders belong to a
// client, and moving an order to the number and code of the client record
// being edited (its new code is not posted yet, so the orders area's
// transfer, which looks the client up, cannot serve).
#include <algorithm>
#include <cstdio>
#include <string>

#include "common/DataSetHelpers.h"
#include "common/FileHelpers.h"
#include "common/IniFile.h"
#include "engine/base/Exception.h"
#include "engine/text/DbfNumber.h"
#include "store/DModule.h"

namespace fs = std::filesystem;

namespace {

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

int32_t TDM::ClientOfOrder(const std::string& name) const {
    const fs::path ini = DataFile("orders", name + ".ini");
    if (!fs::exists(ini)) return 0;
    return TIniFile(ini).ReadInteger("Options", "ClientId", 0);
}

std::vector<std::string> TDM::OrdersOfClient(int32_t id) const {
    std::vector<std::string> orders;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(DataFile("orders"), ec)) {
        if (!entry.is_regular_file(ec) || LowerAscii(entry.path().extension().string()) != ".dbf")
            continue;
        const std::string name = entry.path().stem().string();
        if (ClientOfOrder(name) == id) orders.push_back(name);
    }
    std::sort(orders.begin(), orders.end());
    return orders;
}

void TDM::RenameOrderFiles(const std::string& from, const std::string& to) {
    std::vector<const char*> done;
    try {
        for (const char* extension : {".dbf", ".cdx", ".ini"}) {
            const fs::path source = DataFile("orders", from + extension);
            if (!fs::exists(source)) continue;
            MoveFileTo(source, DataFile("orders", to + extension), false, true);
            done.push_back(extension);
        }
    } catch (...) {
        // All three files or none carry the new number.
        for (const char* extension : done)
            MoveFileTo(DataFile("orders", to + extension), DataFile("orders", from + extension),
                       false, false);
        throw;
    }
}

std::string TDM::MoveOrderToEditedClient(const std::string& name) {
    const std::string moved = NextOrderNumber(0);
    RenameOrderFiles(name, moved);
    TIniFile(DataFile("orders", moved + ".ini"))
        .WriteInteger("Options", "ClientId", hdsClients.FieldByName("ID").AsInteger());
    return moved;
}
