// The archive of sent orders: a header in ARCHIV_H and one line per ordered
// row in ARCHIV, joined by ARCHIV_ID; writing an order into it, purging it,
// one client's view of it, and loading an entry back into a new order.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/DataSetHelpers.h"
#include "common/DateTime.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "engine/data/TableHandler.h"
#include "engine/index/CdxTag.h"
#include "engine/table/DbfRecordFile.h"
#include "store/DModule.h"
#include "store/LocalTables.h"
#include "store/OrderBatch.h"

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

    // The rows shown (record filter 1: the ordered rows), read once: the
    // header needs their sum and count before the lines are written.
    struct TLine {
        std::string id, name, country;
        int32_t position, order, type;
        double price;
    };
    std::vector<TLine> lines;
    double sum = 0;
    {
        TField& rowId = hdsOrder.FieldByName("ID");
        TField& rowOrder = hdsOrder.FieldByName("ORDER");
        TField& rowName = hdsOrder.FieldByName("NAME");
        TField& rowCountry = hdsOrder.FieldByName("COUNTRY");
        TField& rowType = hdsOrder.FieldByName("TYPE");
        TField* rowPrice = hdsOrder.FindField("PRICE_FOR");
        if (!rowPrice) rowPrice = &hdsOrder.FieldByName("PRICE");
        for (hdsOrder.First(); !hdsOrder.Eof(); hdsOrder.Next()) {
            TLine line{rowId.AsString(),   rowName.AsString(),   rowCountry.AsString(),
                       hdsOrder.RecNo(),   rowOrder.AsInteger(), rowType.AsInteger(),
                       rowPrice->AsFloat()};
            sum += line.order * line.price;
            lines.push_back(std::move(line));
        }
    }
    hdsOrder.GotoBookmark(position);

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
        hdsArchivH.FieldByName("FORCOUNT")
            .SetAsInteger(hdsClients.FieldByName("FORCOUNT").AsInteger());
        hdsArchivH.FieldByName("POSITIONS").SetAsInteger(static_cast<int32_t>(lines.size()));
        hdsArchivH.FieldByName("CLOSED").SetAsBoolean(false);
        hdsArchivH.Post();
    } catch (...) {
        CancelIfEditing(hdsArchivH);
        throw;
    }

    // An error here leaves the header and the lines so far; the header is
    // not marked delivered, so the next purge of unsent entries removes it.
    TControlsDisabled linesDisabled(hdsArchiv);
    // The lines go in under one lock of the table: its header is written
    // once at the end instead of after every line.
    struct TTableLock {
        TDbfRecordFile& file;
        bool held;
        ~TTableLock() {
            if (held) file.UnlockTable();
        }
    } lock{hdsArchiv.Handler()->File(), hdsArchiv.Handler()->File().LockTable()};
    TField& lineId = hdsArchiv.FieldByName("ARCHIV_ID");
    TField& id = hdsArchiv.FieldByName("ID");
    TField& pos = hdsArchiv.FieldByName("POSITION");
    TField& order = hdsArchiv.FieldByName("ORDER");
    TField& name = hdsArchiv.FieldByName("NAME");
    TField& country = hdsArchiv.FieldByName("COUNTRY");
    TField& price = hdsArchiv.FieldByName("PRICE");
    TField& type = hdsArchiv.FieldByName("TYPE");
    try {
        for (const TLine& line : lines) {
            hdsArchiv.Append();
            lineId.SetAsInteger(archivId);
            id.SetAsString(line.id);
            pos.SetAsInteger(line.position);
            order.SetAsInteger(line.order);
            name.SetAsString(line.name);
            country.SetAsString(line.country);
            price.SetAsFloat(line.price);
            type.SetAsInteger(line.type);
            hdsArchiv.Post();
        }
    } catch (...) {
        CancelIfEditing(hdsArchiv);
        hdsArchiv.FlushTable();
        throw;
    }
    hdsArchiv.FlushTable();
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

// A whole-number field of a record buffer the handler's walk hands out, as
// AsInteger reads it from the current record (blank is 0).
int32_t IntegerIn(const TDbfDataSet& table, const TField& field, const char* record) {
    const TFieldValue value = table.ValueIn(field, record);
    if (value.IsNull()) return 0;
    if (value.kind() == TFieldValue::Kind::Integer) return static_cast<int32_t>(value.Integer());
    return static_cast<int32_t>(std::llround(value.Number()));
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

void TDM::ClearArchiveRange() {
    hdsArchivH.SetKeyRange("", "");
}

void TDM::LoadArchivedOrder() {
    if (hdsArchivH.IsEmpty()) return;
    const std::string before = currentOrder_;
    NewOrder(false);
    if (currentOrder_.empty() || currentOrder_ == before || !hdsOrder.Active()) return;

    TControlsDisabled linesDisabled(hdsArchiv);
    // The entry's lines, read once.
    struct TLine {
        std::string id;
        int32_t quantity;
        int32_t type;
        int position;
    };
    std::vector<TLine> lines;
    {
        TField& id = hdsArchiv.FieldByName("ID");
        TField& quantity = hdsArchiv.FieldByName("ORDER");
        TField& type = hdsArchiv.FieldByName("TYPE");
        TField& position = hdsArchiv.FieldByName("POSITION");
        for (hdsArchiv.First(); !hdsArchiv.Eof(); hdsArchiv.Next())
            lines.push_back(
                {id.AsString(), quantity.AsInteger(), type.AsInteger(), position.AsInteger()});
    }
    // The order rows of each goods code the entry names, in the order
    // table's order, found without moving the cursor (no scrolling, no
    // calculated fields) and keeping nothing for the codes the entry does
    // not name.
    struct TRow {
        int recNo;
        int32_t type;
        std::string key;  // the active tag's key, when the rows are sorted by it
    };
    std::unordered_map<std::string, std::vector<TRow>> rowsById;
    for (const TLine& line : lines) rowsById.try_emplace(line.id);
    {
        const TField& rowType = hdsOrder.FieldByName("TYPE");
        const TField& rowId = hdsOrder.FieldByName("ID");
        TTableHandler& handler = *hdsOrder.Handler();
        TCdxTag* tag = handler.ActiveTag();
        // A plain ascending tag over every record: the records are read in
        // the table's own order in large chunks and the rows of one code put
        // into the tag's order afterwards (by key, equal keys by record
        // number), instead of reading the records one by one in the tag's
        // order.
        const bool byKey = tag && !tag->Descending() && !tag->HasFor() && !handler.HasRange() &&
                           !handler.EmptyRange();
        auto take = [&](int recNo, const char* record) {
            const TFieldValue id = hdsOrder.ValueIn(rowId, record);
            const auto found = rowsById.find(id.IsNull() ? std::string() : id.Text());
            if (found != rowsById.end())
                found->second.push_back({recNo, IntegerIn(hdsOrder, rowType, record),
                                         byKey ? handler.RecordKey(*tag, record, recNo)
                                               : std::string()});
            return true;
        };
        if (byKey) {
            handler.File().ForEachRecord([&](int recNo, std::string_view record) {
                return !handler.IsVisible(recNo, record.data()) || take(recNo, record.data());
            });
            for (auto& [id, rows] : rowsById)
                if (rows.size() > 1)
                    std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
                        return a.key < b.key;
                    });
        } else {
            handler.ForEachVisible(take);
        }
    }
    TField& rowOrder = hdsOrder.FieldByName("ORDER");
    // The quantities go in as one batch: the table and its index files
    // locked once, the totals shown and the file written to the disk once
    // at the end rather than per line; each post keeps its events.
    TOrderBatch batch(*this);
    // Rows that received a quantity from this load.
    std::set<int> loaded;
    for (const TLine& line : lines) {
        const auto found = rowsById.find(line.id);
        const int32_t quantity = line.quantity;
        const int32_t type = line.type;
        const int position = line.position;
        // Rows sharing the ID and TYPE: the line goes to the row it was
        // written from (same record number), else to the first such row
        // this load has not filled yet, else to the first such row. Each
        // line's quantity lands once and is never spread or doubled.
        int chosen = 0, firstFree = 0, first = 0;
        for (const TRow& row : found->second) {
            if (row.type != type) continue;
            if (!first) first = row.recNo;
            if (!firstFree && !loaded.count(row.recNo)) firstFree = row.recNo;
            if (!chosen && row.recNo == position) chosen = row.recNo;
        }
        const int target = chosen ? chosen : firstFree ? firstFree : first;
        if (!target) continue;
        hdsOrder.GotoBookmark(std::to_string(target));
        hdsOrder.Edit();
        rowOrder.SetAsInteger(quantity);
        hdsOrder.Post();
        loaded.insert(target);
    }
    hdsArchiv.First();
    hdsOrder.First();
}
