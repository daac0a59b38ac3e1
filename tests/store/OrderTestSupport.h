#pragma once
// Helpers of the order and archive tests: quantities typed into the open
// order, the files of an order, the client and parameter fields the tests
// set.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/DataSetHelpers.h"
#include "engine/base/Exception.h"
#include "store/DModule.h"
#include "tests/store/StoreTestSupport.h"

// Puts quantity into the row with that record number of the open order.
inline void SetQuantity(TDM& dm, int recNo, int quantity) {
    dm.hdsOrder.GotoBookmark(std::to_string(recNo));
    dm.hdsOrder.Edit();
    dm.hdsOrder.FieldByName("ORDER").SetAsInteger(quantity);
    dm.hdsOrder.Post();
}

inline void SetParam(TDM& dm, const std::string& field, const std::string& value) {
    AssignFieldValues(dm.hdsParams, {field + "=" + value});
}

// Sets fields of the client with that ID, keeping the current client.
inline void SetClientField(TDM& dm, int id, const std::string& field, const std::string& value) {
    const TBookmark mark = dm.hdsClients.GetBookmark();
    if (!dm.hdsClients.Locate("ID", {TFieldValue(static_cast<int64_t>(id))}))
        throw std::runtime_error("no client " + std::to_string(id));
    AssignFieldValues(dm.hdsClients, {field + "=" + value});
    dm.hdsClients.GotoBookmark(mark);
}

inline void MakeClientCurrent(TDM& dm, int id) {
    dm.SetCurrentClient(id);
}

inline std::filesystem::path OrderFile(const TStoreFixture& f, const std::string& number,
                                       const std::string& ext) {
    return f / "orders" / (number + ext);
}

inline bool OrderFilesPresent(const TStoreFixture& f, const std::string& number) {
    for (const char* ext : {".dbf", ".cdx", ".ini"})
        if (!std::filesystem::exists(OrderFile(f, number, ext))) return false;
    return true;
}

// Names in the orders folder, sorted, without the index side files
// (".cdx.writers") that tables opened for writing keep.
inline std::vector<std::string> OrdersFolderEntries(const TStoreFixture& f) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(f / "orders")) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".writers")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The message of what the action raised, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}
