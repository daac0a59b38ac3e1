#pragma once
// Orders and archive entries made through the data module for the order
// dialogs' tests.

#include <map>
#include <string>

#include "common/DataSetHelpers.h"
#include "store/DModule.h"

namespace order_test {

// A new order of the current client with the quantities (record number ->
// boxes, or pieces where the row has no box rule), closed again; its number.
inline std::string MakeOrder(TDM& dm, const std::map<int, int>& boxes) {
    dm.NewOrder(false);
    for (const auto& [recNo, count] : boxes) {
        dm.hdsOrder.GotoBookmark(std::to_string(recNo));
        const int box = dm.hdsOrder.FieldByName("BOX").AsInteger();
        const bool boxRule = dm.hdsOrder.FieldByName("BOX_MULT").AsBoolean() && box > 0;
        dm.hdsOrder.Edit();
        dm.hdsOrder.FieldByName("ORDER").SetAsInteger(boxRule ? count * box : count);
        dm.hdsOrder.Post();
    }
    const std::string number = dm.CurrentOrder();
    dm.CloseCurrentOrder(false);
    return number;
}

// The sum of ORDER x the client's price over the order's rows, read
// through the data module's own order table.
inline double OrderSum(TDM& dm, const std::string& number) {
    dm.OpenOrder(number, 1);
    double sum = 0;
    for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next())
        sum += dm.hdsOrder.FieldByName("SUM").AsFloat();
    dm.CloseCurrentOrder(false);
    return sum;
}

// An order of the current client written into the archive as delivered,
// its files gone as after a sending; the number of lines.
inline int ArchiveOrder(TDM& dm, const std::map<int, int>& boxes) {
    const std::string number = MakeOrder(dm, boxes);
    dm.OpenOrder(number, 1);
    dm.ArchivePreparedOrder();
    dm.hdsArchivH.Last();
    dm.hdsArchivH.First();
    // The header just written is the one with the highest ARCHIV_ID.
    int32_t last = 0;
    for (dm.hdsArchivH.First(); !dm.hdsArchivH.Eof(); dm.hdsArchivH.Next())
        last = std::max(last, dm.hdsArchivH.FieldByName("ARCHIV_ID").AsInteger());
    dm.hdsArchivH.Locate("ARCHIV_ID", {TFieldValue(static_cast<int64_t>(last))});
    dm.hdsArchivH.Edit();
    dm.hdsArchivH.FieldByName("CLOSED").SetAsBoolean(true);
    dm.hdsArchivH.Post();
    dm.hdsArchivH.FlushTable();
    dm.DropOrder(number);
    return static_cast<int>(boxes.size());
}

}  // namespace order_test
