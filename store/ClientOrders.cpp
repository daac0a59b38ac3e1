// The order files as the client rules need them: which orders belong to a
// client, a new order number for a client record, moving an order to another
// number and client, and deleting an order's files. They stand in for the
// orders area's own operations until both meet.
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

std::string TDM::ClientOrderNumber() {
    const std::string mask =
        LowerAscii(std::string(TrimBlanks(hdsParams.FieldByName("NUMB_MASK").AsString())));
    const bool editing = hdsClients.State() == dsEdit || hdsClients.State() == dsInsert;
    // Editing locks the record and reads it again: a counter another
    // program moved on since we read it is not given out twice.
    if (!editing) hdsClients.Edit();
    try {
        std::string number = NumberFromMask(mask);
        if (!editing) hdsClients.Post();
        return number;
    } catch (...) {
        if (!editing) CancelIfEditing(hdsClients);
        throw;
    }
}

std::string TDM::NumberFromMask(const std::string& mask) {
    std::string number;
    for (size_t i = 0; i < mask.size();) {
        const char c = mask[i];
        size_t length = 1;
        while (i + length < mask.size() && mask[i + length] == c) ++length;
        const std::string run = mask.substr(i, length);
        i += length;
        int64_t value = 0;
        if (c == 'c') {
            value = hdsClients.FieldByName("ID").AsInteger();
        } else if (c == 'n') {
            int64_t limit = 1;
            for (size_t k = 0; k < std::min<size_t>(length, 8); ++k) limit *= 10;
            value = hdsClients.FieldByName("ORDER_NUMB").AsLargeInt() + 1;
            if (value > limit - 1) value = 1;
            hdsClients.FieldByName("ORDER_NUMB").SetAsLargeInt(value);
        } else if (c == 'o') {
            value = hdsClients.FieldByName("OFFICE_ID").AsInteger();
        } else {
            number += run;
            continue;
        }
        if (value < 0) {
            number += run;
            continue;
        }
        char digits[32];
        std::snprintf(digits, sizeof digits, "%0*lld",
                      static_cast<int>(std::min<size_t>(length, 20)),
                      static_cast<long long>(value));
        number += digits;
    }
    if (number.empty()) throw Exception("Не удалось получить номер заказа. Сообщите поставщику");
    return number;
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
    const std::string moved = ClientOrderNumber();
    RenameOrderFiles(name, moved);
    TIniFile(DataFile("orders", moved + ".ini"))
        .WriteInteger("Options", "ClientId", hdsClients.FieldByName("ID").AsInteger());
    return moved;
}

void TDM::DeleteOrderFiles(const std::string& name) {
    if (hdsOrder.Active() && fs::path(hdsOrder.TableName()).stem().string() == name) {
        hdsOrder.Close();
        ResetTotals();
    }
    for (const char* extension : {".dbf", ".cdx", ".ini"})
        ForceDeleteFile(DataFile("orders", name + extension), false);
}
