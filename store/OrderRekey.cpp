// Unsent orders keep opening when the supplier changes the key that protects
// them (a client's PASSWORD or CRYPTPRICE, or PRICE_PASS): the post that
// changes the key re-enciphers them in the same step.
//
// Each order concerned is first copied into a side folder of its own
// (number + ".rekey") and re-enciphered there; only then is the record
// posted, and only then do the re-enciphered tables replace the orders'. A
// crash before the post leaves side folders whose tables do not open with
// the key the tables hold, one after it side folders whose tables do: at the
// next start FinishOrderRekeying keeps, for each order, the table that opens.
#include <cerrno>

#include "common/DataSetHelpers.h"
#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/MessageBox.h"
#include "common/SystemErrorText.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/text/DbfNumber.h"
#include "store/ClientCursor.h"
#include "store/DModule.h"
#include "store/OrderFiles.h"
#include "store/SupplierValues.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRekeyFolder = ".rekey";

fs::path SideFolder(const fs::path& orders, const std::string& number) {
    return orders / (number + std::string(kRekeyFolder));
}

std::string Blankless(std::string_view text) {
    return std::string(TrimBlanks(text));
}

// True when the table opens under the key (the key check of the cipher).
bool OpensWith(const fs::path& table, const std::string& key) {
    try {
        TDbfRecordFile file;
        file.Open(table.string(), true, false, key);
        file.Close();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// A copy of the order's table, re-enciphered from one key to the other, in
// the order's side folder, on the disk before it returns.
void StageRekeyed(const fs::path& orders, const std::string& number, const std::string& oldKey,
                  const std::string& newKey) {
    const fs::path side = SideFolder(orders, number);
    std::error_code ec;
    fs::remove_all(side, ec);
    fs::create_directory(side, ec);
    if (ec) RaiseOSError(ec, side.string());
    const fs::path copy = side / (number + ".dbf");
    CopyFileTo(OrderFiles::PartOf(orders, number, ".dbf"), copy, true, true);
    {
        TDbfRecordFile file;
        file.Open(copy.string(), false, true, oldKey);
        file.SetPassword(newKey);
        file.Close();
    }
    if (!SyncFileToDisk(copy)) RaiseOSError(errno ? errno : EIO, copy.string());
    SyncFileToDisk(side);
    SyncFileToDisk(orders);
}

// The re-enciphered table takes the order's place; the side folder goes.
void CommitRekeyed(const fs::path& orders, const std::string& number) {
    const fs::path side = SideFolder(orders, number);
    const fs::path staged = side / (number + ".dbf");
    std::error_code ec;
    if (fs::exists(staged, ec)) {
        const fs::path table = OrderFiles::PartOf(orders, number, ".dbf");
        fs::rename(staged, table, ec);
        if (ec) RaiseOSError(ec, table.string());
        SyncFileToDisk(orders);
    }
    fs::remove_all(side, ec);
}

void DiscardRekeyed(const fs::path& orders, const std::string& number) noexcept {
    std::error_code ec;
    fs::remove_all(SideFolder(orders, number), ec);
}

}  // namespace

std::string TDM::PriceKeyRule(bool cryptPrice, std::string_view password,
                              std::string_view pricePass) {
    std::string key = cryptPrice ? Blankless(password) : std::string();
    if (key.empty()) key = Blankless(pricePass);
    return key;
}

std::string TDM::PendingPriceKey(int32_t client, const TDbfDataSet& edited) {
    const bool params = &edited == &hdsParams;
    const std::string pricePass =
        params ? edited.FieldByName("PRICE_PASS").AsString()
               : (hdsParams.Active() && !hdsParams.IsEmpty()
                      ? hdsParams.FieldByName("PRICE_PASS").AsString()
                      : std::string());
    if (!params && edited.FieldByName("ID").AsInteger() == client)
        return PriceKeyRule(edited.FieldByName("CRYPTPRICE").AsBoolean(),
                            edited.FieldByName("PASSWORD").AsString(), pricePass);
    // Another client's record as stored.
    TDbfDataSet clients;
    OpenClientCursor(clients, hdsClients, client);
    return PriceKeyRule(clients.FieldByName("CRYPTPRICE").AsBoolean(),
                        clients.FieldByName("PASSWORD").AsString(), pricePass);
}

std::vector<TDM::TOrderKey> TDM::UnsentOrderKeys() {
    const fs::path orders = OrdersFolder();
    std::vector<TOrderKey> keys;
    for (const std::string& number : OrderFiles::List(orders)) {
        try {
            const int client = OrderFiles::ReadClientId(OrderFiles::PartOf(orders, number, ".ini"));
            keys.push_back({number, client, GetPriceKey(client)});
        } catch (const Exception&) {
            // an order without its client keeps what it has
        }
    }
    return keys;
}

void TDM::PostRekeyingOrders(TDbfDataSet& table, const std::vector<TOrderKey>& before) {
    const fs::path orders = OrdersFolder();
    std::vector<std::string> staged;
    std::string reopen;
    try {
        for (const TOrderKey& order : before) {
            const std::string& number = order.number;
            const std::string& oldKey = order.key;
            std::string newKey;
            try {
                newKey = PendingPriceKey(order.client, table);
            } catch (const Exception&) {
                continue;
            }
            if (oldKey == newKey) continue;
            // The table that opens under the old key is not the one we keep:
            // an order that does not open with it is left as it is.
            if (!OpensWith(OrderFiles::PartOf(orders, number, ".dbf"), oldKey)) continue;
            if (number == currentOrder_) {
                CloseCurrentOrder(false);
                reopen = number;
            }
            staged.push_back(number);
            StageRekeyed(orders, number, oldKey, newKey);
        }
        table.Post();
    } catch (...) {
        for (const std::string& number : staged) DiscardRekeyed(orders, number);
        throw;
    }
    std::string failure;
    for (const std::string& number : staged) {
        try {
            CommitRekeyed(orders, number);
        } catch (const std::exception& e) {
            // Settled at the next start; the order is not lost either way.
            if (failure.empty()) failure = FailureText(e);
        }
    }
    if (!reopen.empty()) {
        try {
            OpenOrder(reopen, 0);
        } catch (const std::exception& e) {
            if (failure.empty()) failure = FailureText(e);
        }
    }
    if (!failure.empty()) ShowErrorBox(failure);
}

void TDM::FinishOrderRekeying() {
    const fs::path orders = OrdersFolder();
    std::vector<fs::path> sides;
    std::error_code ec;
    for (fs::directory_iterator it(orders, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && it->path().extension() == kRekeyFolder)
            sides.push_back(it->path());
    }
    for (const fs::path& side : sides) {
        const std::string number = side.stem().string();
        const fs::path staged = side / (number + ".dbf");
        const fs::path table = OrderFiles::PartOf(orders, number, ".dbf");
        std::error_code missing;
        if (!fs::exists(staged, missing) || !fs::exists(table, missing)) {
            DiscardRekeyed(orders, number);
            continue;
        }
        std::string key;
        try {
            key = GetPriceKey(OrderFiles::ReadClientId(OrderFiles::PartOf(orders, number, ".ini")));
        } catch (const Exception&) {
            continue;  // kept until the client is known again
        }
        try {
            if (OpensWith(table, key))
                DiscardRekeyed(orders, number);
            else if (OpensWith(staged, key))
                CommitRekeyed(orders, number);
        } catch (const std::exception& e) {
            ShowErrorBox(FailureText(e));
        }
    }
}

std::vector<std::string> TDM::ApplySupplierLines(TDbfDataSet& table,
                                                 const std::vector<std::string>& lines) {
    std::vector<std::string> refusals;
    const std::vector<std::string> accepted = AcceptedSupplierLines(lines, refusals);
    // The keys as they are before the record changes.
    const std::vector<TOrderKey> before = UnsentOrderKeys();
    table.Edit();
    try {
        for (const std::string& line : accepted) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            TField* field =
                table.FindField(Blankless(std::string_view(line).substr(0, equals)));
            if (!field || field->Calculated()) continue;
            std::string_view value = std::string_view(line).substr(equals + 1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
                value.remove_suffix(1);
            AssignFieldText(*field, value);
        }
        PostRekeyingOrders(table, before);
    } catch (...) {
        CancelIfEditing(table);
        throw;
    }
    return refusals;
}
