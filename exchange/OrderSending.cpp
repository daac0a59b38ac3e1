#include "exchange/OrderSending.h"

#include <algorithm>
#include <vector>

#include "common/DataSetHelpers.h"
#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/IniFile.h"
#include "common/MainWindowPort.h"
#include "common/MessageBox.h"
#include "engine/base/MessageFormat.h"
#include "engine/text/AnsiText.h"
#include "engine/text/CodePages.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/OrderPackage.h"
#include "exchange/SentArchiveEntry.h"
#include "exchange/SentOrderNote.h"
#include "exchange/SessionServices.h"
#include "store/DModule.h"
#include "store/OrderFiles.h"

namespace fs = std::filesystem;

namespace {

// The files of a folder, in the order the file system lists
// them; with an extension, only the files that end with it (any case).
std::vector<fs::path> FilesOf(const fs::path& folder, std::string_view extension = {}) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Plain files only (a link to one counts): no folders, pipes or devices.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (!extension.empty() &&
            AnsiUpper(it->path().extension().string()) != AnsiUpper(extension))
            continue;
        files.push_back(it->path());
    }
    return files;
}

// Lower case as the program's code page knows it; characters outside it
// are left alone.
std::string LowerName(const std::string& name) {
    const std::string bytes = Utf8ToCp1251(name);
    if (Cp1251ToUtf8(bytes) == name) return Cp1251ToUtf8(AnsiLower(bytes));
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool ClientExists(TDM& dm, int32_t id) {
    return id > 0 &&
           !dm.hdsClients.Lookup("ID", {TFieldValue(static_cast<int64_t>(id))}, "ID").empty();
}

// Puts the current client and the price-list selection back after the
// preparation walked other clients' orders, also when it failed.
class TSelectionKeeper {
public:
    explicit TSelectionKeeper(TDM& dm)
        : dm_(dm),
          client_(dm.ClientId()),
          priceList_(dm.MainWindow() ? dm.MainWindow()->SelectedPriceList() : -1) {}
    TSelectionKeeper(const TSelectionKeeper&) = delete;
    TSelectionKeeper& operator=(const TSelectionKeeper&) = delete;
    ~TSelectionKeeper() {
        if (!restored_) {
            try {
                Restore();
            } catch (...) {
            }
        }
    }
    void Restore() {
        restored_ = true;
        dm_.CloseCurrentOrder(false);
        if (client_ > 0 && ClientExists(dm_, client_)) dm_.SetCurrentClient(client_);
        if (dm_.MainWindow() && priceList_ >= 0) dm_.MainWindow()->SelectPriceList(priceList_);
    }

private:
    TDM& dm_;
    int32_t client_;
    int priceList_;
    bool restored_ = false;
};

}  // namespace

void PrepareOrders(TDM& dm, TSessionServices& session) {
    session.ShowStatus("Подготовка заявок для отправки");
    TSelectionKeeper keeper(dm);
    const fs::path orders = dm.DataFile("orders");
    const fs::path tmp = dm.DataFile("tmp");
    // Orders already on the server are finished first: their entries must
    // not be taken for unsent ones and purged.
    FinishSentOrders(dm);
    dm.ClearTmpFolder();
    dm.PurgeUnsentArchive();

    const int minSum = dm.hdsParams.FieldByName("MIN_SUM").AsInteger();
    bool agreed = false;
    bool built = false;
    {
        TControlsDisabled suspended(dm.hdsOrder);
        for (const std::string& number : OrderFiles::List(orders)) {
            session.CheckCancel();
            if (SentNotePending(orders, number)) continue;
            // An order of a client that is gone stays for the user to move.
            const int client = OrderFiles::ReadClientId(OrderFiles::PartOf(orders, number, ".ini"));
            if (!ClientExists(dm, client)) {
                session.AddResultLine(
                    FormatMessage("Заказ %s не отправлен, т.к. клиент не найден", number.c_str()));
                continue;
            }
            dm.OpenOrder(number, 1);
            // Nothing ordered: the order goes. An order with lines is never
            // deleted, even when its prices sum to 0.
            if (dm.OrderedLinesTotal() == 0) {
                dm.DropOrder(number);
                continue;
            }
            if (minSum > dm.OrderSumTotal() && !agreed) {
                const int answer = ShowMessageBox(
                    FormatMessage("Заявки на сумму меньше %d р. не доставляются", minSum) +
                        "\rПродолжить ?",
                    MsgBox::IconQuestion | MsgBox::OkCancel);
                if (answer != MsgBox::IdOk) Abort();
                agreed = true;
            }
            dm.ArchivePreparedOrder();
            BuildOrderPackage(dm, tmp, LatestUnsentEntry(dm, number));
            built = true;
            dm.CloseCurrentOrder(false);
        }
    }
    keeper.Restore();
    if (!built) throw Exception("Не найдено ни одного непустого заказа");
}

void SendOrders(TDM& dm, TExchangeProtocol& protocol, TSessionServices& session) {
    session.ShowStatus("Отправка заказов");
    const fs::path orders = dm.DataFile("orders");
    const fs::path tmp = dm.DataFile("tmp");
    FinishSentOrders(dm);
    for (const fs::path& table : FilesOf(tmp, ".dbf")) {
        // Between packages only: once both files are accepted, the order is
        // finished before anything else can stop it.
        session.CheckCancel();
        const std::string name = LowerName(table.stem().string());
        const fs::path settings = tmp / (name + ".ini");
        const int client = TIniFile(settings).ReadInteger("Options", "ClientId", 0);
        if (!ClientExists(dm, client)) {
            session.AddResultLine(
                FormatMessage("Заказ %s не отправлен, т.к. клиент не найден", name.c_str()));
            continue;
        }
        // A package whose order has left the orders folder went in an
        // earlier attempt; the server does not get it twice.
        if (!fs::exists(OrderFiles::PartOf(orders, name, ".dbf"))) {
            ForceDeleteFile(table, false);
            ForceDeleteFile(TIniFile(settings).FileName(), false);
            continue;
        }
        const int32_t entry = LatestUnsentEntry(dm, name);
        protocol.PutFile("orders", table, table.filename().string());
        protocol.PutFile("orders", settings, name + ".ini");
        // Both files are on the server whole: the order is sent.
        CommitSentOrder(dm, name, entry);
        ForceDeleteFile(table, false);
        ForceDeleteFile(TIniFile(settings).FileName(), false);
        session.AddResultLine("Отправлен заказ " + name);
    }
}

void SendUserFiles(TDM& dm, TExchangeProtocol& protocol, TSessionServices& session) {
    const std::vector<fs::path> files = FilesOf(dm.DataFile("out"));
    if (files.empty()) return;
    session.ShowStatus("Отправка пользовательских файлов");
    bool header = false;
    for (const fs::path& file : files) {
        session.CheckCancel();
        const std::string name = file.filename().string();
        // The server would store another name (a "?" in place of each such
        // character) while the local file went: such a file stays for the user
        // to rename.
        if (!RemoteNameFits(name)) {
            session.AddResultLine(RemoteNameRefusal(name));
            continue;
        }
        session.ShowStatus("Отправка файла " + name);
        protocol.PutFile("out", file, name);
        ForceDeleteFile(file, true);
        // The header comes with the first file that went.
        if (!header) session.AddResultLine("Отправлены пользовательские файлы:");
        header = true;
        session.AddResultLine("    " + name);
    }
}
