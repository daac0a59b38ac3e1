#pragma once
// Support of the order-sending tests: a demo data folder with orders made
// through the data module, a session that records its status and result
// lines, the archive headers and package tables read back, and the check
// that no order was lost or falsely reported as sent.

#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/IniFile.h"
#include "engine/data/DbfDataSet.h"
#include "exchange/SessionServices.h"
#include "tests/store/OrderTestSupport.h"

namespace sending_test {

class TRecordingSession : public TSessionServices {
public:
    std::vector<std::string> statuses;
    std::vector<std::string> results;
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void SetProgress(int) override {}
    void CheckCancel() override {}
    void AddResultLine(const std::string& line) override { results.push_back(line); }
};

struct THeader {
    int id = 0;
    std::string number;
    bool closed = false;
};

// The archive headers in ARCHIV_ID order.
inline std::vector<THeader> Headers(const std::filesystem::path& folder) {
    TTableProbe h(folder, "ARCHIV_H.DBF");
    h->SetIndexName("ARCHIV_ID");
    std::vector<THeader> headers;
    for (h->First(); !h->Eof(); h->Next())
        headers.push_back({h->FieldByName("ARCHIV_ID").AsInteger(),
                           h->FieldByName("NUMBER").AsString(),
                           h->FieldByName("CLOSED").AsBoolean()});
    return headers;
}

// Appends a header (no lines) to the archive.
inline void AddHeader(const std::filesystem::path& folder, int id, const std::string& number,
                      bool closed) {
    TTableProbe h(folder, "ARCHIV_H.DBF");
    h->Append();
    h->FieldByName("ARCHIV_ID").SetAsInteger(id);
    h->FieldByName("CLIENTS_ID").SetAsInteger(1);
    h->FieldByName("NUMBER").SetAsString(number);
    h->FieldByName("CLOSED").SetAsBoolean(closed);
    h->Post();
}

// A package table's records as "ID|POSITION|ORDER|PRICE|TYPE".
inline std::vector<std::string> PackageRows(const std::filesystem::path& table, bool ascii) {
    TDbfDataSet t;
    t.SetDatabaseName(table.parent_path().string());
    t.SetTableName(table.filename().string());
    t.SetTranslateASCII(ascii);
    t.SetReadOnly(true);
    t.Open();
    std::vector<std::string> rows;
    for (t.First(); !t.Eof(); t.Next()) {
        std::string row;
        for (const char* name : {"ID", "POSITION", "ORDER", "PRICE", "TYPE"})
            row += (row.empty() ? "" : "|") + t.FieldByName(name).AsString();
        rows.push_back(row);
    }
    return rows;
}

// A name no other test run is likely to use on the shared server: the prefix
// and four random letters or digits (order numbers are at most 16 characters
// in the archive).
inline std::string UniqueName(const std::string& prefix) {
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = prefix;
    for (int i = 0; i < 4; ++i) name += digits[random() % 36];
    return name;
}

// Renames the closed order's files (and side file) to another number.
inline void RenameOrder(const std::filesystem::path& orders, const std::string& from,
                        const std::string& to) {
    for (const char* ext : {".dbf", ".cdx", ".ini", ".cdx.writers"}) {
        const std::filesystem::path source = orders / (from + ext);
        if (std::filesystem::exists(source)) std::filesystem::rename(source, orders / (to + ext));
    }
}

// A new order of the current client with quantities by record number, closed
// and renamed to `name`.
inline std::string MakeOrder(TDM& dm, const std::map<int, int>& quantities,
                             const std::string& name) {
    dm.NewOrder(false);
    for (const auto& [recNo, quantity] : quantities) SetQuantity(dm, recNo, quantity);
    const std::string number = dm.CurrentOrder();
    dm.CloseCurrentOrder(false);
    RenameOrder(dm.DataFile("orders"), number, name);
    return name;
}

}  // namespace sending_test
