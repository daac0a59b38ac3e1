// Stand-ins for operations of the clients, price-list and filter areas that
// the orders need, until those areas are merged: each does the least the
// orders rely on, and is replaced by the area's own operation (GetPriceKey,
// the price file, the price-list description, SetCurrentClient,
// RequireClientCode, SetFilter).
#include "common/DataSetHelpers.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "store/DModule.h"

namespace fs = std::filesystem;

namespace {

// Strips only spaces, so tabs stay; text of nothing but spaces gives "". For example, "  ab " has
// first 2 and last 3, which gives substr(2, 2) = "ab".
std::string Trimmed(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// A client of -1 means the record hdsClients is on. Throws when no client has the ID. The key is
// the trimmed PASSWORD when CRYPTPRICE is true, else the trimmed PRICE_PASS of a non-empty
// hdsParams, else "".
std::string TDM::OrderPriceKey(int client) {
    if (client == -1) client = hdsClients.FieldByName("ID").AsInteger();
    const std::vector<TFieldValue> values =
        hdsClients.Lookup("ID", {TFieldValue(static_cast<int64_t>(client))}, "CRYPTPRICE;PASSWORD");
    if (values.empty()) throw Exception(FormatMessage("Не найден клиент с кодом %d", client));
    std::string key;
    // A value of another kind, such as a null field, counts as no password.
    if (values[0].kind() == TFieldValue::Kind::Boolean && values[0].Boolean() &&
        values[1].kind() == TFieldValue::Kind::String)
        key = Trimmed(values[1].Text());
    if (key.empty() && hdsParams.Active() && !hdsParams.IsEmpty())
        key = Trimmed(hdsParams.FieldByName("PRICE_PASS").AsString());
    return key;
}

fs::path TDM::OrderPriceFile() {
    // Only the extension changes: "PRICE" and "PRICE.txt" both give "PRICE.dbf", resolved through
    // DataFile.
    fs::path name(Trimmed(hdsClients.FieldByName("PRICE_NAME").AsString()));
    name.replace_extension(".dbf");
    return DataFile(name.string());
}

// For example, a, "b ""c""" d gives a, b "c" and d. A quote never closed runs to the end, and
// empty input gives no items.
std::vector<std::string> TDM::OrderClientPriceNames(const std::string& priceNames) {
    // Items split at commas and at blanks outside double quotes; a quoted
    // item runs to its closing quote ("" stands for one quote).
    std::vector<std::string> items;
    std::string item;
    size_t i = 0;
    const size_t n = priceNames.size();
    while (i < n) {
        while (i < n && static_cast<unsigned char>(priceNames[i]) <= ' ') ++i;
        if (i >= n) break;
        item.clear();
        if (priceNames[i] == '"') {
            ++i;
            while (i < n) {
                if (priceNames[i] == '"') {
                    if (i + 1 < n && priceNames[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += priceNames[i++];
            }
        } else {
            while (i < n && priceNames[i] != ',' && static_cast<unsigned char>(priceNames[i]) > ' ')
                item += priceNames[i++];
        }
        items.push_back(item);
        while (i < n && static_cast<unsigned char>(priceNames[i]) <= ' ') ++i;
        if (i < n && priceNames[i] == ',') {
            ++i;
            // A comma at the very end adds one empty last item, so "a," gives "a" and "".
            if (i >= n) items.emplace_back();
        }
    }
    return items;
}

std::string TDM::OrderPriceComment(const std::string& priceName) {
    for (const std::string& item :
         OrderClientPriceNames(hdsClients.FieldByName("PRICENAMES").AsString())) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        // Names are compared without their extensions and with case kept, so "PRICE.DBF=Main"
        // matches "PRICE.DBF" and "PRICE", but not "price".
        fs::path a(Trimmed(item.substr(0, eq))), b(Trimmed(priceName));
        // The first match wins, and it returns the text after its first '=' untrimmed.
        if (a.replace_extension().string() == b.replace_extension().string())
            return item.substr(eq + 1);
    }
    return {};
}

void TDM::OrderSetCurrentClient(int client) {
    // Being on that client already returns without calling ClientChanged.
    if (!hdsClients.IsEmpty() && hdsClients.FieldByName("ID").AsInteger() == client) return;
    // A failed Locate throws before ClientChanged.
    if (!hdsClients.Locate("ID", {TFieldValue(static_cast<int64_t>(client))}))
        throw Exception("Данный клиент не найден");
    ClientChanged();
}

void TDM::OrderRequireClientCode() {
    // A code of zero or less counts as no code, as does an empty client table.
    if (hdsClients.IsEmpty() || hdsClients.FieldByName("ID").AsInteger() <= 0)
        throw Exception("Для клиента не задан код");
}

void TDM::OrderApplyFilter(int filter) {
    // Any filter other than 0 or 1 leaves the current filter as it is.
    if (filter == 0)
        SetTableFilter(hdsOrder, "");
    else if (filter == 1)
        SetTableFilter(hdsOrder, "ORDER>0");
}
