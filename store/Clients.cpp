// The current client: choosing it, the client cache, the checks run at start
// and before an exchange, and the supplier's message shown once a day.
#include <string>

#include "common/DataSetHelpers.h"
#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/IniFile.h"
#include "common/MainWindowPort.h"
#include "common/MessageBox.h"
#include "dialup/DialUp.h"
#include "engine/base/Exception.h"
#include "engine/text/DbfNumber.h"
#include "store/DModule.h"
#include "store/LocalTables.h"

namespace fs = std::filesystem;

namespace {

std::string Trimmed(const TField& field) {
    return std::string(TrimBlanks(field.AsString()));
}

}  // namespace

void TDM::CacheClient() {
    if (!hdsClients.Active() || hdsClients.IsEmpty()) {
        clientId_ = 0;
        clientForcount_ = 0;
        return;
    }
    clientId_ = hdsClients.FieldByName("ID").AsInteger();
    clientForcount_ = hdsClients.FieldByName("FORCOUNT").AsInteger();
}

void TDM::SetCurrentClient(int32_t id) {
    // The cursor may stand on the client while the cache still holds another
    // (after an append): only both together make it current.
    if (!hdsClients.IsEmpty() && hdsClients.FieldByName("ID").AsInteger() == id && clientId_ == id)
        return;
    if ((hdsClients.IsEmpty() || hdsClients.FieldByName("ID").AsInteger() != id) &&
        !hdsClients.Locate("ID", {TFieldValue(static_cast<int64_t>(id))}))
        throw Exception("Данный клиент не найден");
    if (mainWindow_) mainWindow_->SelectClient(id);
    ClientChanged();
}

void TDM::ClientChanged() {
    CacheClient();
    if (mainWindow_) {
        mainWindow_->UpdateClientPanels();
        mainWindow_->UpdatePanelWidths();
        mainWindow_->FillPriceLists();
    }
    if (!hdsOrder.Active() || currentOrder_.empty()) return;

    // An open order of another client: it follows the new client or closes.
    // Either way it is closed the way every order closes, so nothing of it
    // stays current while its table is shut.
    const std::string name = currentOrder_;
    if (ClientOfOrder(name) == clientId_) return;
    const int answer = ShowMessageBox("Использовать в текущем заказе нового клиента ?",
                                      MsgBox::IconQuestion | MsgBox::OkCancel);
    const std::string filter = hdsOrder.Filter();
    const int listed = mainWindow_ ? mainWindow_->SelectedFilter() : -1;
    CloseCurrentOrder(false);
    if (answer != MsgBox::IdOk) return;

    // Only a client that may use the order's price list takes it over; the
    // order gets a number of the new client and opens again under the
    // filter it was shown with.
    const std::string moved = TransferOrder(name, clientId_, true, false);
    OpenOrder(moved, 0);
    if (!filter.empty()) {
        SetTableFilter(hdsOrder, filter);
        Recount(true, true);
        // The list names the filter in force again (opening chose "all").
        if (mainWindow_ && listed >= 0) mainWindow_->SelectFilter(listed);
    }
}

void TDM::CheckClients() {
    // A cursor of its own over the client table, in natural order.
    hdsTable.Close();
    hdsTable.SetMasterSource(nullptr);
    hdsTable.SetDatabaseName(hdsClients.DatabaseName());
    hdsTable.SetTableName(hdsClients.TableName());
    hdsTable.SetEncryptionKey(hdsClients.EncryptionKey());
    hdsTable.SetIndexFiles(hdsClients.IndexFiles());
    hdsTable.SetIndexName("");
    hdsTable.SetTranslateASCII(hdsClients.TranslateASCII());
    try {
        hdsTable.Open();
        for (hdsTable.First(); !hdsTable.Eof(); hdsTable.Next()) {
            if (hdsTable.FieldByName("ID").AsInteger() == 0 ||
                Trimmed(hdsTable.FieldByName("NAME")).empty())
                throw Exception(
                    "Необходимо полностью заполнить информацию о клиентах:\r\nкод, наименование, "
                    "адрес, "
                    "телефоны");
        }
    } catch (...) {
        hdsTable.Close();
        throw;
    }
    hdsTable.Close();
}

void TDM::RequireClientCode() {
    const int32_t id = hdsClients.IsEmpty() ? 0 : hdsClients.FieldByName("ID").AsInteger();
    if (id <= 0) throw Exception("Для клиента не задан код");
}

// "PROXY" (like any mode but "RAS") counts as usable: the program keeps no
// setting that names a proxy server (the system's proxy settings serve), so
// there is nothing to check for it.
bool TDM::CheckConnection() {
    if (hdsParams.IsEmpty() || Trimmed(hdsParams.FieldByName("CONN_MODE")) != "RAS") return true;
    TNoDialUp none;
    const std::vector<std::string> entries = (dialUp_ ? dialUp_ : &none)->EntryNames();
    auto exists = [&](const std::string& name) {
        if (name.empty()) return false;
        for (const std::string& entry : entries)
            if (entry == name) return true;
        return false;
    };
    if (exists(Trimmed(hdsParams.FieldByName("RAS_ENTRY")))) return true;
    const std::string fallback = Trimmed(hdsParams.FieldByName("DEF_ENTRY"));
    if (exists(fallback)) {
        EditIfBrowsing(hdsParams);
        hdsParams.FieldByName("RAS_ENTRY").SetAsString(fallback);
        hdsParams.Post();
        return true;
    }
    ShowErrorBox("Удаленное соединение не задано или не существует.");
    if (mainWindow_) mainWindow_->ShowConnectionConfig();
    return false;
}

namespace {

// The newest of "message.frf", "message.htm" and "message.html"; a tie keeps
// the one named first.
fs::path FindMessageFile(const TDM& dm, double& time) {
    fs::path best;
    time = 0;
    for (const char* name : {"message.frf", "message.htm", "message.html"}) {
        const fs::path file = dm.DataFile(name);
        const double date = FileDateOf(file);
        if (date > time) {
            best = file;
            time = date;
        }
    }
    return best;
}

}  // namespace

void TDM::ShowNewMessage() {
    if (hdsClients.IsEmpty() || !mainWindow_) return;
    double time = 0;
    const fs::path file = FindMessageFile(*this, time);
    if (file.empty()) return;
    const TField& seen = hdsClients.FieldByName("MESS_DATE");
    const double seenDay = seen.IsNull() ? 0 : DateOf(seen.AsDateTime());
    const double fileDay = DateOf(time);
    if (fileDay <= seenDay) return;
    mainWindow_->PrintMessage(file);
    EditIfBrowsing(hdsClients);
    hdsClients.FieldByName("MESS_DATE").SetAsDateTime(fileDay);
    hdsClients.Post();
}
