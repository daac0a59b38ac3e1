// The rules the client table keeps: a client whose code changes takes its
// archive entries and unsent orders along; a deleted client takes its
// orders and archive entries with it; the last client stays.
#include <string>

#include "common/DataSetHelpers.h"
#include "common/Exceptions.h"
#include "common/Hourglass.h"
#include "common/MessageBox.h"
#include "engine/base/Exception.h"
#include "store/DModule.h"
#include "store/OrderFiles.h"

void TDM::InitClients() {
    hdsClients.AfterInsert = [this](TDataSet&) { hdsClientsAfterInsert(); };
    hdsClients.AfterEdit = [this](TDataSet&) { hdsClientsAfterEdit(); };
    hdsClients.BeforePost = [this](TDataSet&) { hdsClientsBeforePost(); };
    hdsClients.BeforeDelete = [this](TDataSet&) { hdsClientsBeforeDelete(); };
}

void TDM::hdsClientsAfterInsert() {
    editStartId_ = 0;
}

void TDM::hdsClientsAfterEdit() {
    editStartId_ = hdsClients.FieldByName("ID").AsInteger();
}

void TDM::hdsClientsBeforePost() {
    if (upgrading_) return;
    const int32_t id = hdsClients.FieldByName("ID").AsInteger();
    if (id != editStartId_) {
        THourglass hourglass;
        std::vector<TBookmark> headers;
        std::vector<std::pair<std::string, std::string>> moved;
        try {
            headers = RetagArchive(editStartId_, id);
            for (const std::string& order : OrdersOfClient(editStartId_))
                moved.emplace_back(order, MoveOrderToEditedClient(order));
        } catch (...) {
            // The post stays unfinished: the archive and the orders that
            // followed go back to the old code, so that cancelling the edit
            // leaves everything belonging together as before.
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                try {
                    OrderFiles::MoveSet(DataFile("orders"), it->second, it->first, editStartId_);
                } catch (const std::exception&) {
                    // What cannot go back stays with the new code.
                }
            }
            UndoRetagArchive(headers, editStartId_);
            throw;
        }
    }
    // Batch writes pass over other clients' records: only a save of the
    // current client (or of the first record of an empty table) changes what
    // the formulas read as FORCOUNT.
    const bool current =
        hdsClients.State() == dsEdit ? editStartId_ == clientId_ : hdsClients.RecordCount() == 0;
    if (current) {
        clientId_ = id;
        clientForcount_ = hdsClients.FieldByName("FORCOUNT").AsInteger();
    }
    editStartId_ = id;
}

void TDM::hdsClientsBeforeDelete() {
    if (hdsClients.IsEmpty() ||
        ShowMessageBox("Удалить клиента ?", MsgBox::IconWarning | MsgBox::OkCancel) != MsgBox::IdOk)
        Abort();
    if (hdsClients.RecordCount() == 1) throw Exception("Нельзя удалять последнего клиента");
    const int32_t id = hdsClients.FieldByName("ID").AsInteger();
    const std::vector<std::string> orders = OrdersOfClient(id);
    if (!orders.empty() &&
        ShowMessageBox(
            "У данного клиента есть неотправленные заказы.\r\nОни будут удалены вместе с "
            "клиентом. Продолжить ?",
            MsgBox::IconWarning | MsgBox::OkCancel) != MsgBox::IdOk)
        Abort();
    for (const std::string& order : orders) DropOrder(order);
    DeleteClientArchive(id);
}

namespace {

// The archive headers in natural order, without a tag or a range; the tag
// comes back afterwards, also after an error.
class TNaturalOrder {
public:
    explicit TNaturalOrder(TDbfDataSet& dataSet) : dataSet_(dataSet), tag_(dataSet.IndexName()) {
        dataSet_.SetIndexName("");
    }
    ~TNaturalOrder() {
        try {
            dataSet_.SetIndexName(tag_);
        } catch (const std::exception&) {
            // The table stays in natural order; the next open restores it.
        }
    }
    TNaturalOrder(const TNaturalOrder&) = delete;
    TNaturalOrder& operator=(const TNaturalOrder&) = delete;

private:
    TDbfDataSet& dataSet_;
    std::string tag_;
};

}  // namespace

std::vector<TBookmark> TDM::RetagArchive(int32_t from, int32_t to) {
    std::vector<TBookmark> changed;
    if (!hdsArchivH.Active()) return changed;
    TControlsDisabled disabled(hdsArchivH);
    TNaturalOrder natural(hdsArchivH);
    try {
        for (hdsArchivH.First(); !hdsArchivH.Eof(); hdsArchivH.Next()) {
            if (hdsArchivH.FieldByName("CLIENTS_ID").AsInteger() != from) continue;
            hdsArchivH.Edit();
            hdsArchivH.FieldByName("CLIENTS_ID").SetAsInteger(to);
            hdsArchivH.Post();
            changed.push_back(hdsArchivH.GetBookmark());
        }
    } catch (...) {
        CancelIfEditing(hdsArchivH);
        UndoRetagArchive(changed, from);
        throw;
    }
    return changed;
}

void TDM::UndoRetagArchive(const std::vector<TBookmark>& headers, int32_t id) {
    if (headers.empty() || !hdsArchivH.Active()) return;
    TControlsDisabled disabled(hdsArchivH);
    TNaturalOrder natural(hdsArchivH);
    for (const TBookmark& header : headers) {
        try {
            hdsArchivH.GotoBookmark(header);
            hdsArchivH.Edit();
            hdsArchivH.FieldByName("CLIENTS_ID").SetAsInteger(id);
            hdsArchivH.Post();
        } catch (const std::exception&) {
            CancelIfEditing(hdsArchivH);
        }
    }
}

void TDM::DeleteClientArchive(int32_t id) {
    if (!hdsArchivH.Active()) return;
    // The controls stay enabled: the lines (a detail of the headers) follow
    // the header only then.
    TNaturalOrder natural(hdsArchivH);
    hdsArchivH.First();
    while (!hdsArchivH.Eof() && !hdsArchivH.IsEmpty()) {
        if (hdsArchivH.FieldByName("CLIENTS_ID").AsInteger() != id) {
            hdsArchivH.Next();
            continue;
        }
        // The archive's own delete event takes the lines along once it is
        // wired; until then they go here.
        if (!hdsArchivH.BeforeDelete && hdsArchiv.Active()) {
            const int32_t header = hdsArchivH.FieldByName("ARCHIV_ID").AsInteger();
            TControlsDisabled lines(hdsArchiv);
            hdsArchiv.First();
            while (!hdsArchiv.IsEmpty() && !hdsArchiv.Eof()) {
                if (hdsArchiv.FieldByName("ARCHIV_ID").AsInteger() == header)
                    hdsArchiv.Delete();
                else
                    hdsArchiv.Next();
            }
            hdsArchiv.FlushTable();
        }
        const int before = hdsArchivH.RecNo();
        hdsArchivH.Delete();
        // At the end Delete steps back onto a record already passed.
        if (hdsArchivH.RecNo() < before) hdsArchivH.Next();
    }
}
