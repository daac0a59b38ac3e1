// The archive of sent orders: a header in ARCHIV_H and one line per ordered
// row in ARCHIV, joined by ARCHIV_ID; writing an order into it, purging it,
// one client's view of it, and loading an entry back into a new order.
#include <set>

#include "common/DataSetHelpers.h"
#include "common/DateTime.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "engine/data/TableHandler.h"
#include "engine/index/CdxTag.h"
#include "store/DModule.h"
#include "store/LocalTables.h"

namespace {

// The client price of the current row: the calculated price when the order
// table carries it, the base price otherwise.
double RowPrice(TDataSet& order) {
    if (TField* priceFor = order.FindField("PRICE_FOR")) return priceFor->AsFloat();
    return order.FieldByName("PRICE").AsFloat();
}

}  // namespace

void TDM::InitArchive() {
    hdsArchiv.CreateField("SUM", ftFloat, 0, fkCalculated);
    hdsArchiv.OnCalcFields = [](TDataSet& lines) {
        lines.FieldByName("SUM").SetAsFloat(lines.FieldByName("ORDER").AsFloat() *
                                            lines.FieldByName("PRICE").AsFloat());
    };
    // A header takes its lines with it.
    hdsArchivH.BeforeDelete = [this](TDataSet& headers) {
        if (headers.IsEmpty()) return;
        const int32_t id = headers.FieldByName("ARCHIV_ID").AsInteger();
        TControlsDisabled disabled(hdsArchiv);
        hdsArchiv.First();
        while (!hdsArchiv.IsEmpty() && !hdsArchiv.Eof() &&
               hdsArchiv.FieldByName("ARCHIV_ID").AsInteger() == id)
            hdsArchiv.Delete();
        hdsArchiv.FlushTable();
    };
}

void TDM::ArchivePreparedOrder() {
    PostOrCancel(hdsOrder);
    const TBookmark position = hdsOrder.GetBookmark();
    TControlsDisabled orderDisabled(hdsOrder);

    // The sum and the count of the rows shown (record filter 1: the ordered
    // rows).
    double sum = 0;
    int positions = 0;
    for (hdsOrder.First(); !hdsOrder.Eof(); hdsOrder.Next()) {
        sum += hdsOrder.FieldByName("ORDER").AsFloat() * RowPrice(hdsOrder);
        ++positions;
    }

    // The next number, read through a view of its own in ARCHIV_ID order.
    int32_t archivId = 1;
    {
        TDbfDataSet view;
        view.SetDatabaseName(DataFolder().string());
        view.SetTableName(LocalTables::ArchivH().table);
        view.SetIndexFiles({LocalTables::ArchivH().indexFile});
        view.SetIndexName("ARCHIV_ID");
        view.SetReadOnly(true);
        view.Open();
        view.Last();
        if (!view.IsEmpty()) archivId = view.FieldByName("ARCHIV_ID").AsInteger() + 1;
    }

    hdsArchivH.Append();
    try {
        hdsArchivH.FieldByName("CLIENTS_ID").SetAsInteger(hdsClients.FieldByName("ID").AsInteger());
        hdsArchivH.FieldByName("ARCHIV_ID").SetAsInteger(archivId);
        hdsArchivH.FieldByName("DATE").SetAsDateTime(Today());
        hdsArchivH.FieldByName("NUMBER").SetAsString(currentOrder_);
        hdsArchivH.FieldByName("PRICE_NAME").SetAsString(OrderPriceName(currentOrder_));
        hdsArchivH.FieldByName("PRICE_COMM").SetAsString(OrderPriceComm(currentOrder_));
        hdsArchivH.FieldByName("SUM").SetAsFloat(sum);
        hdsArchivH.FieldByName("FORCOUNT").SetAsInteger(hdsClients.FieldByName("FORCOUNT").AsInteger());
        hdsArchivH.FieldByName("POSITIONS").SetAsInteger(positions);
        hdsArchivH.FieldByName("CLOSED").SetAsBoolean(false);
        hdsArchivH.Post();
    } catch (...) {
        CancelIfEditing(hdsArchivH);
        throw;
    }

    // An error here leaves the header and the lines so far; the header is
    // not marked delivered, so the next purge of unsent entries removes it.
    TControlsDisabled linesDisabled(hdsArchiv);
    TField& lineId = hdsArchiv.FieldByName("ARCHIV_ID");
    TField& id = hdsArchiv.FieldByName("ID");
    TField& pos = hdsArchiv.FieldByName("POSITION");
    TField& order = hdsArchiv.FieldByName("ORDER");
    TField& name = hdsArchiv.FieldByName("NAME");
    TField& country = hdsArchiv.FieldByName("COUNTRY");
    TField& price = hdsArchiv.FieldByName("PRICE");
    TField& type = hdsArchiv.FieldByName("TYPE");
    TField& rowId = hdsOrder.FieldByName("ID");
    TField& rowOrder = hdsOrder.FieldByName("ORDER");
    TField& rowName = hdsOrder.FieldByName("NAME");
    TField& rowCountry = hdsOrder.FieldByName("COUNTRY");
    TField& rowType = hdsOrder.FieldByName("TYPE");
    try {
        for (hdsOrder.First(); !hdsOrder.Eof(); hdsOrder.Next()) {
            hdsArchiv.Append();
            lineId.SetAsInteger(archivId);
            id.SetAsString(rowId.AsString());
            pos.SetAsInteger(hdsOrder.RecNo());
            order.SetAsInteger(rowOrder.AsInteger());
            name.SetAsString(rowName.AsString());
            country.SetAsString(rowCountry.AsString());
            price.SetAsFloat(RowPrice(hdsOrder));
            type.SetAsInteger(rowType.AsInteger());
            hdsArchiv.Post();
        }
    } catch (...) {
        CancelIfEditing(hdsArchiv);
        hdsArchiv.FlushTable();
        throw;
    }
    hdsArchiv.FlushTable();
    hdsOrder.GotoBookmark(position);
}

namespace {

// Deletes every header the test picks, walking from the first entry to the
// end of what the dataset shows.
template <typename TPick>
void DeleteHeaders(TDbfDataSet& headers, TPick pick) {
    std::vector<int32_t> doomed;
    for (headers.First(); !headers.Eof(); headers.Next())
        if (pick(headers)) doomed.push_back(headers.FieldByName("ARCHIV_ID").AsInteger());
    for (int32_t id : doomed)
        if (headers.Locate("ARCHIV_ID", {TFieldValue(static_cast<int64_t>(id))})) headers.Delete();
    headers.First();
}

}  // namespace

void TDM::PurgeUnsentArchive() {
    DeleteHeaders(hdsArchivH,
                  [](TDbfDataSet& headers) { return !headers.FieldByName("CLOSED").AsBoolean(); });
}

void TDM::PurgeOldArchive() {
    const int period = hdsParams.FieldByName("OLD_PERIOD").AsInteger();
    if (period <= 0) return;
    const double today = Today();
    DeleteHeaders(hdsArchivH, [period, today](TDbfDataSet& headers) {
        return headers.FieldByName("CLOSED").AsBoolean() &&
               headers.FieldByName("DATE").AsDateTime() + period < today;
    });
}

void TDM::SetArchiveRange(int client) {
    if (client == 0) client = hdsClients.FieldByName("ID").AsInteger();
    hdsArchivH.SetIndexName("CLIENTS_ID");
    const std::string low = FormatMessage("%8d", client);
    // The engine bounds a range on a descending tag in the tag's own order
    // (newest first), from the low bound matched by its beginning down to the
    // high bound padded with blanks: the client's keys lie between its ID and
    // its ID again. On an ascending tag they lie between the ID and the next.
    const TCdxTag* tag = hdsArchivH.Handler() ? hdsArchivH.Handler()->ActiveTag() : nullptr;
    if (tag && tag->Descending())
        hdsArchivH.SetKeyRange(low, low);
    else
        hdsArchivH.SetKeyRange(low, FormatMessage("%8d", client + 1));
    hdsArchivH.First();
}

void TDM::ClearArchiveRange() { hdsArchivH.SetKeyRange("", ""); }

void TDM::LoadArchivedOrder() {
    if (hdsArchivH.IsEmpty()) return;
    const std::string before = currentOrder_;
    NewOrder(false);
    if (currentOrder_.empty() || currentOrder_ == before || !hdsOrder.Active()) return;

    TControlsDisabled linesDisabled(hdsArchiv);
    TControlsDisabled orderDisabled(hdsOrder);
    TField& rowId = hdsOrder.FieldByName("ID");
    TField& rowType = hdsOrder.FieldByName("TYPE");
    TField& rowOrder = hdsOrder.FieldByName("ORDER");
    // Rows that received a quantity from this load.
    std::set<int> loaded;
    for (hdsArchiv.First(); !hdsArchiv.Eof(); hdsArchiv.Next()) {
        const int32_t quantity = hdsArchiv.FieldByName("ORDER").AsInteger();
        const std::string id = hdsArchiv.FieldByName("ID").AsString();
        const int32_t type = hdsArchiv.FieldByName("TYPE").AsInteger();
        const int position = hdsArchiv.FieldByName("POSITION").AsInteger();
        if (!hdsOrder.Locate("ID", {TFieldValue(id)})) continue;
        // Rows sharing the ID and TYPE: the line goes to the row it was
        // written from (same record number), else to the first such row
        // this load has not filled yet, else to the first such row. Each
        // line's quantity lands once and is never spread or doubled.
        TBookmark chosen, firstFree, first;
        bool haveChosen = false, haveFree = false, haveFirst = false;
        for (; !hdsOrder.Eof() && rowId.AsString() == id; hdsOrder.Next()) {
            if (rowType.AsInteger() != type) continue;
            const int recNo = hdsOrder.RecNo();
            if (!haveFirst) first = hdsOrder.GetBookmark(), haveFirst = true;
            if (!haveFree && !loaded.count(recNo)) firstFree = hdsOrder.GetBookmark(), haveFree = true;
            if (recNo == position && !haveChosen) chosen = hdsOrder.GetBookmark(), haveChosen = true;
        }
        if (!haveFirst) continue;
        hdsOrder.GotoBookmark(haveChosen ? chosen : haveFree ? firstFree : first);
        hdsOrder.Edit();
        rowOrder.SetAsInteger(quantity);
        hdsOrder.Post();
        loaded.insert(hdsOrder.RecNo());
    }
    hdsArchiv.First();
    hdsOrder.First();
}
