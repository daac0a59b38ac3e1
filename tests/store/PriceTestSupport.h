#pragma once
// Helpers for the tests of clients, prices and filters: a main window that
// records what the data module writes into it, a dial-up fake, and the price
// file opened as the order table the way an order is (a copy in "orders"
// with its settings file).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/IniFile.h"
#include "common/MainWindowPort.h"
#include "dialup/DialUp.h"
#include "engine/data/DbfDataSet.h"
#include "store/DModule.h"

class TRecordingWindow : public TMainWindowPort {
public:
    // Each call as "Operation:argument".
    std::vector<std::string> calls;

    void SelectClient(int32_t id) override {
        calls.push_back("SelectClient:" + std::to_string(id));
    }
    void UpdateClientPanels() override { calls.push_back("UpdateClientPanels:"); }
    void UpdatePanelWidths() override { calls.push_back("UpdatePanelWidths:"); }
    void FillPriceLists() override { calls.push_back("FillPriceLists:"); }
    void ShowPriceList(const std::string& fileName) override {
        calls.push_back("ShowPriceList:" + fileName);
    }
    void ShowConnectionConfig() override { calls.push_back("ShowConnectionConfig:"); }
    void PrintMessage(const std::filesystem::path& file) override {
        calls.push_back("PrintMessage:" + file.filename().string());
    }
    void SetRecordCountText(const std::string& text) override {
        calls.push_back("RecordCount:" + text);
    }
    void SetStatusPanelText(int panel, const std::string& text) override {
        calls.push_back("Panel" + std::to_string(panel) + ":" + text);
    }
    void ShowDescriptionPanel(bool visible) override {
        calls.push_back(std::string("Descriptions:") + (visible ? "shown" : "hidden"));
    }
    void ClearFilterList() override { calls.push_back("ClearFilterList:"); }
    void AddFilterName(const std::string& name) override {
        calls.push_back("AddFilterName:" + name);
    }
    void SelectFilter(int index) override {
        calls.push_back("SelectFilter:" + std::to_string(index));
        selectedFilter = index;
    }
    int SelectedFilter() const override { return selectedFilter; }
    int selectedFilter = -1;

    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& call : calls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::string Last(const std::string& prefix) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return it->substr(prefix.size());
        return {};
    }
};

class TFakeDialUp : public TDialUpEntries {
public:
    std::vector<std::string> names;
    std::vector<std::string> EntryNames() override { return names; }
};

// Copies the client's price file into "orders" as `name` with its settings
// file and opens it as the order table of the current client, in the order
// of NAME or of the record numbers.
inline void OpenPriceAsOrder(TDM& dm, const std::string& name = "test-order",
                             bool physicalOrder = true) {
    const std::filesystem::path orders = dm.DataFolder() / "orders";
    std::filesystem::copy_file(dm.PriceFile(), orders / (name + ".dbf"),
                               std::filesystem::copy_options::overwrite_existing);
    TIniFile(orders / (name + ".ini")).WriteInteger("Options", "ClientId", dm.ClientId());
    dm.hdsOrder.Close();
    const std::string key = dm.GetPriceKey();
    {
        // The order's three tags, as a new order gets them.
        TDbfDataSet table;
        table.SetDatabaseName(orders.string());
        table.SetTableName(name + ".dbf");
        table.SetEncryptionKey(key);
        table.SetExclusive(true);
        table.Open();
        table.AddIndexTag(name + ".cdx", "ORDER", false, true, "ORDER>0", "ORDER");
        table.AddIndexTag(name + ".cdx", "NAME", false, true, "", "UPPER(NAME)");
        table.AddIndexTag(name + ".cdx", "COUNTRY", false, true, "", "UPPER(COUNTRY)");
    }
    dm.hdsOrder.SetTableName(name + ".dbf");
    dm.hdsOrder.SetIndexFiles({name + ".cdx"});
    dm.hdsOrder.SetIndexName(physicalOrder ? "" : "NAME");
    dm.hdsOrder.SetEncryptionKey(key);
    dm.hdsOrder.Open();
}

// Sets fields of the current client and posts.
inline void SetClientFields(TDM& dm,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    dm.hdsClients.Edit();
    for (const auto& [field, value] : values) dm.hdsClients.FieldByName(field).SetAsString(value);
    dm.hdsClients.Post();
}
