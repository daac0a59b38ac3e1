// The order lifecycle: new, open, close, drop, copy and move, the check of
// the orders folder and the offer of unsent orders. The file sets themselves
// are kept whole by OrderFiles.h.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/DataSetHelpers.h"
#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/Hourglass.h"
#include "common/IniFile.h"
#include "common/MainWindowPort.h"
#include "common/MessageBox.h"
#include "common/SystemErrorText.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "engine/file/DiskFile.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/TextCase.h"
#include "store/DModule.h"
#include "store/SupplierTableCheck.h"
#include "store/PriceNames.h"
#include "store/OrderFiles.h"

namespace fs = std::filesystem;

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The number without an extension.
std::string BaseName(const std::string& number) {
    return fs::path(number).replace_extension().string();
}

struct TOrderTag {
    const char* name;
    const char* key;
    const char* forExpression;
};
constexpr TOrderTag kOrderTags[] = {
    {"ORDER", "ORDER", "ORDER>0"}, {"NAME", "UPPER(NAME)", ""}, {"COUNTRY", "UPPER(COUNTRY)", ""}};

void AddOrderTags(TDbfDataSet& table, const std::string& indexFile) {
    for (const TOrderTag& tag : kOrderTags)
        table.AddIndexTag(indexFile, tag.name, false, true, tag.forExpression, tag.key);
}

// Points a dataset at an order or price table.
void PointAtTable(TDbfDataSet& table, const fs::path& file, const std::string& key, bool ascii) {
    table.Close();
    table.SetFiltered(false);
    table.SetMasterSource(nullptr);
    table.SetExclusive(false);
    table.SetReadOnly(false);
    table.SetDatabaseName(file.parent_path().string());
    table.SetTableName(file.filename().string());
    table.SetIndexFiles({});
    table.SetIndexName("");
    table.SetEncryptionKey(key);
    table.SetTranslateASCII(ascii);
}

// 0 when the file opens for reading and writing, else the error number.
int OpenForWritingError(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno ? errno : EACCES;
    ::close(fd);
    return 0;
}

// Leaves the dataset closed and without a table.
void Release(TDbfDataSet& table) {
    table.Close();
    table.SetIndexFiles({});
    table.SetIndexName("");
}

}  // namespace

fs::path TDM::OrdersFolder() const {
    return DataFile("orders");
}

fs::path TDM::OrderSettingsFile(const std::string& number) const {
    const std::string base = BaseName(number);
    if (!currentOrder_.empty() && base == currentOrder_) return currentSettings_;
    return OrderFiles::PartOf(OrdersFolder(), base, ".ini");
}

bool TDM::OrderExists(const std::string& number) const {
    return OrderFiles::Exists(OrdersFolder(), BaseName(number));
}

int TDM::OrderClientId(const std::string& number) {
    return OrderFiles::ReadClientId(OrderSettingsFile(number));
}

void TDM::SetOrderClientId(const std::string& number, int client) {
    OrderFiles::WriteClientId(OrderSettingsFile(number), client);
}

std::string TDM::OrderPriceName(const std::string& number) {
    TIniFile ini(OrderSettingsFile(number));
    return ini.ReadString("Options", "PriceName");
}

std::string TDM::OrderPriceComm(const std::string& number) {
    TIniFile ini(OrderSettingsFile(number));
    return ini.ReadString("Options", "PriceComm");
}

void TDM::InitOrders() {
    // What a crash left in the orders folder is finished before anything
    // looks at it: the order file sets, then the re-keyings.
    try {
        OrderFiles::Recover(OrdersFolder());
        FinishOrderRekeying();
    } catch (const std::exception& e) {
        ShowErrorBox(FailureText(e));
    }
}

void TDM::RebuildOrderTags(TDbfDataSet& table) {
    // The table alone must open: a table that does not is damaged, and its
    // index is left as it is.
    TDbfDataSet probe;
    PointAtTable(probe, fs::path(table.TableFolder()) / table.TableName(), table.EncryptionKey(),
                 table.TranslateASCII());
    probe.SetExclusive(true);
    probe.Open();
    const std::string indexFile = table.IndexFiles().empty() ? "" : table.IndexFiles()[0];
    const fs::path cdx = ResolveFileName(fs::path(table.TableFolder()) / indexFile);
    std::error_code ec;
    if (fs::exists(cdx, ec)) ForceDeleteFile(cdx, true);
    AddOrderTags(probe, indexFile);
    probe.Close();
}

void TDM::OpenOrderTable(TDbfDataSet& table) {
    try {
        table.Open();
        return;
    } catch (const Exception&) {
        table.Close();
        // A write cut short by a crash may leave the tags out of step with
        // the table; they are made anew from the table, which keeps every
        // quantity.
        try {
            RebuildOrderTags(table);
        } catch (const Exception&) {
        }
    }
    table.Open();
}

std::string TDM::NextFreeOrderNumber(int client) {
    // A counter that went round may give the number of an order still in
    // the folder; that number is passed over instead of overwriting it.
    const fs::path folder = OrdersFolder();
    std::string first;
    for (;;) {
        const std::string number = NextOrderNumber(client);
        if (!OrderFiles::Taken(folder, number)) return number;
        if (first.empty())
            first = number;
        else if (number == first)
            throw Exception("Не удалось получить номер заказа. Сообщите поставщику");
    }
}

void TDM::NewOrder(bool ask) {
    if (ask && ShowMessageBox("Начать новый заказ ?", MsgBox::IconQuestion | MsgBox::OkCancel) !=
                   MsgBox::IdOk)
        return;
    const fs::path price = PriceFile();
    std::error_code ec;
    if (!fs::is_regular_file(price, ec)) throw Exception("Прайс-лист не найден. Получите новый");
    // A damaged or incomplete price list is named with its fault before the
    // open order is closed for it; the next exchange can bring a sound one.
    if (const auto fault = SupplierTableFault(price, SupplierFields::Price(), GetPriceKey()))
        throw Exception(*fault + ". Получите новый прайс-лист");
    if (!CloseCurrentOrder(true)) return;
    CheckOrders();
    const int client = hdsClients.FieldByName("ID").AsInteger();
    const std::string number = NextFreeOrderNumber(client);
    const fs::path folder = OrdersFolder();
    const bool ascii = hdsParams.FieldByName("ASCII").AsBoolean();

    // The set is made whole in a staging folder and then put in place, so a
    // crash or a full disk never leaves part of it among the orders.
    const fs::path staging = OrderFiles::BeginStaging(folder, number);
    try {
        const fs::path table = staging / (number + ".dbf");
        CopyFileTo(price, table, true, true);
        const std::string priceName = Trimmed(hdsClients.FieldByName("PRICE_NAME").AsString());
        {
            TIniFile ini(staging / (number + ".ini"));
            ini.WriteInteger("Options", "ClientId", client);
            ini.WriteString("Options", "PriceName", priceName);
            ini.WriteString("Options", "PriceComm", OrderPriceComment(priceName));
            ini.WriteDateTime("Options", "PriceDate", FileDateOf(price));
        }
        PointAtTable(hdsTable, table, GetPriceKey(client), ascii);
        hdsTable.Open();
        AddOrderTags(hdsTable, number + ".cdx");
        Release(hdsTable);
        OrderFiles::CommitStaging(folder, number);
    } catch (...) {
        Release(hdsTable);
        OrderFiles::DiscardStaging(folder, number);
        throw;
    }
    // Cleared once the order holds the quantities: a crash in between
    // leaves them in both rather than in neither.
    if (hdsParams.FieldByName("CLEARPRICE").AsBoolean()) ClearPriceQuantities();
    OpenOrder(number, 0);
}

void TDM::OpenOrder(const std::string& name, int filter) {
    const std::string number = BaseName(Trimmed(name));
    if (!OrderExists(number)) throw Exception("Заказ не найден: " + number);
    CloseCurrentOrder(false);
    try {
        currentSettings_ = OrderFiles::PartOf(OrdersFolder(), number, ".ini");
        SetCurrentClient(OrderFiles::ReadClientId(currentSettings_));
        RequireClientCode();
        currentOrder_ = number;
        if (mainWindow_) mainWindow_->ShowPriceList(Trimmed(OrderPriceName(number)));
        const fs::path table = OrderFiles::PartOf(OrdersFolder(), number, ".dbf");
        PointAtTable(hdsOrder, table, GetPriceKey(-1),
                     hdsParams.FieldByName("ASCII").AsBoolean());
        hdsOrder.SetIndexFiles({number + ".cdx"});
        hdsOrder.SetIndexName("NAME");
        OrderApplyFilter(1);
        OpenOrderTable(hdsOrder);
        // The ordered lines are the rows under filter 1; then the totals of
        // the filter the order is shown with.
        if (filter == 1) {
            Recount(true, true);
            SetOrderedLines(RecordCountTotal());
        } else {
            SetOrderedLines(hdsOrder.RecordCount());
            OrderApplyFilter(filter);
            Recount(true, true);
        }
        OpenDescriptions();
    } catch (...) {
        Release(hdsOrder);
        hdsOrder.SetTableName("");
        currentOrder_.clear();
        currentSettings_.clear();
        if (mainWindow_) mainWindow_->UpdateCaption();
        throw;
    }
    if (mainWindow_) mainWindow_->UpdateCaption();
}

bool TDM::CloseCurrentOrder(bool ask) {
    if (ask && hdsOrder.Active() && OrderSum() > 0) {
        const int answer = ShowMessageBox("Заказ не отправлен. Сохранить ?",
                                          MsgBox::IconQuestion | MsgBox::YesNoCancel);
        if (answer == MsgBox::IdCancel) return false;
        if (answer == MsgBox::IdNo) {
            DropOrder("");
            return true;
        }
    }
    if (hdsOrder.Active()) PostOrCancel(hdsOrder);
    Release(hdsOrder);
    hdsOrder.SetFiltered(false);
    hdsOrder.SetTableName("");
    currentSettings_.clear();
    currentOrder_.clear();
    ResetTotals();
    if (mainWindow_) mainWindow_->UpdateCaption();
    return true;
}

void TDM::DropOrder(const std::string& name) {
    std::string number = Trimmed(name);
    number = number.empty() ? currentOrder_ : BaseName(number);
    if (number.empty()) return;
    if (number == currentOrder_) CloseCurrentOrder(false);
    OrderFiles::DropSet(OrdersFolder(), number);
}

std::string TDM::TransferOrder(const std::string& name, int client, bool check, bool copy) {
    const std::string number = BaseName(Trimmed(name));
    if (!OrderExists(number)) throw Exception("Заказ не найден: " + number);
    const int old = OrderClientId(number);
    const bool wasCurrent = !currentOrder_.empty() && number == currentOrder_;
    if (wasCurrent) CloseCurrentOrder(false);

    if (check && old != client) {
        const std::string priceName = Trimmed(OrderPriceName(number));
        const std::vector<TFieldValue> found =
            hdsClients.Lookup("ID", {TFieldValue(static_cast<int64_t>(client))}, "PRICENAMES");
        if (found.empty()) throw Exception(FormatMessage("Не найден клиент с кодом %d", client));
        const std::string names =
            found[0].kind() == TFieldValue::Kind::String ? found[0].Text() : std::string();
        bool allowed = false;
        for (const std::string& item : SplitPriceNameItems(names)) {
            const size_t eq = item.find('=');
            if (eq != std::string::npos && SameText(Trimmed(item.substr(0, eq)), priceName))
                allowed = true;
        }
        if (!allowed) throw Exception("У нового клиента нет доступа к данному прайс-листу");
    }

    const std::string target = NextFreeOrderNumber(client);
    const fs::path folder = OrdersFolder();
    if (copy) {
        const fs::path staging = OrderFiles::BeginStaging(folder, target);
        try {
            for (std::string_view part : OrderFiles::kParts)
                CopyFileTo(OrderFiles::PartOf(folder, number, part),
                           staging / (target + std::string(part)), true, true);
            const fs::path side = OrderFiles::PartOf(folder, number, OrderFiles::kSidePart);
            if (fs::exists(side))
                CopyFileTo(side, staging / (target + std::string(OrderFiles::kSidePart)), true,
                           true);
            OrderFiles::WriteClientId(staging / (target + ".ini"), client);
            OrderFiles::CommitStaging(folder, target);
        } catch (...) {
            OrderFiles::DiscardStaging(folder, target);
            throw;
        }
    } else {
        OrderFiles::MoveSet(folder, number, target, client);
    }
    if (wasCurrent) OpenOrder(target, 0);
    return target;
}

fs::path TDM::DamagedFolder() const {
    return DataFile("damaged");
}

fs::path TDM::QuarantineOrder(const std::string& number) {
    const fs::path orders = OrdersFolder();
    const fs::path quarantine = DamagedFolder();
    std::error_code ec;
    fs::create_directories(quarantine, ec);
    if (ec) RaiseOSError(ec, quarantine.string());
    // A name not taken there yet: the number, then the number with "-2", "-3" ...
    std::string name = number;
    for (int n = 2; OrderFiles::Taken(quarantine, name); ++n)
        name = number + "-" + std::to_string(n);
    // The table goes last: until it has gone, the order is still an order.
    fs::path table;
    for (std::string_view part :
         {OrderFiles::kSidePart, OrderFiles::kParts[0], OrderFiles::kParts[1],
          OrderFiles::kParts[2]}) {
        const fs::path from = OrderFiles::PartOf(orders, number, part);
        if (!fs::exists(from, ec)) continue;
        const fs::path to = quarantine / (name + std::string(part));
        MoveFileTo(from, to, false, true);
        if (part == ".dbf") table = to;
    }
    return table;
}

void TDM::CheckOrders() {
    const fs::path folder = OrdersFolder();
    OrderFiles::Recover(folder);
    // Nothing can be removed or moved from a folder we cannot write: the
    // orders stay as they are, and the user learns why.
    std::error_code notWritable;
    if (!FolderWritable(folder, notWritable)) {
        if (!OrderFiles::List(folder).empty())
            ShowMessageBox("Заказы не проверены: " +
                               SystemErrorText(notWritable, folder.string()),
                           MsgBox::IconWarning | MsgBox::Ok);
        return;
    }
    const bool ascii =
        hdsParams.Active() && !hdsParams.IsEmpty() && hdsParams.FieldByName("ASCII").AsBoolean();
    const auto keep = [&](const std::string& number, const std::string& reason) {
        ShowMessageBox(FormatMessage("Заказ №%s не открывается и сохранен: %s", number.c_str(),
                                     reason.c_str()),
                       MsgBox::IconWarning | MsgBox::Ok);
    };
    for (const std::string& number : OrderFiles::List(folder)) {
        const fs::path table = OrderFiles::PartOf(folder, number, ".dbf");
        // An order in use (the open one, or one another program holds) is
        // not looked at.
        try {
            TDiskFile probe(table.string());
            probe.Open(false, false);
        } catch (const Exception&) {
            continue;
        }
        // An order we may not write (a read-only file, another user's order
        // in a shared folder) is not damaged: it is kept, with the reason.
        if (const int error = OpenForWritingError(table)) {
            keep(number, SystemErrorText(std::error_code(error, std::generic_category()),
                                         table.string()));
            continue;
        }
        // An order whose client is not there cannot be read with its key:
        // it is left as it is rather than taken for damaged (the open-order
        // dialog still lists it, and it can be deleted there).
        std::string key;
        int client = 0;
        try {
            client = OrderFiles::ReadClientId(OrderFiles::PartOf(folder, number, ".ini"));
            key = GetPriceKey(client);
        } catch (const Exception&) {
            continue;
        }
        try {
            PointAtTable(hdsTable, table, key, ascii);
            hdsTable.SetIndexFiles({number + ".cdx"});
            hdsTable.SetIndexName("Order");
        } catch (...) {
            Release(hdsTable);
            throw;
        }
        enum class TOutcome { Opened, WrongKey, Damaged } outcome = TOutcome::Opened;
        try {
            OpenOrderTable(hdsTable);
        } catch (const EDbfEncryption&) {
            outcome = TOutcome::WrongKey;
        } catch (const Exception&) {
            outcome = TOutcome::Damaged;
        }
        const bool empty = outcome == TOutcome::Opened && hdsTable.IsEmpty();
        Release(hdsTable);
        if (outcome == TOutcome::WrongKey) {
            keep(number, FormatMessage("ключ клиента %d не подходит к заказу", client));
        } else if (outcome == TOutcome::Damaged) {
            // Damaged by its own content: moved aside, never deleted.
            try {
                const fs::path moved = QuarantineOrder(number);
                ShowMessageBox(FormatMessage("Заказ №%s поврежден и перемещен в папку "
                                             "поврежденных заказов: %s",
                                             number.c_str(), moved.string().c_str()),
                               MsgBox::IconWarning | MsgBox::Ok);
            } catch (const std::exception& e) {
                keep(number, FailureText(e));
            }
        } else if (empty) {
            OrderFiles::DropSet(folder, number);
        }
    }
}

bool TDM::OfferUnsentOrders() {
    OrderFiles::Recover(OrdersFolder());
    const size_t count = OrderFiles::List(OrdersFolder()).size();
    if (count == 0) return false;
    if (ShowMessageBox(FormatMessage("Найдено неотправленных заказов: %d. Открыть их ?",
                                     static_cast<int>(count)),
                       MsgBox::IconWarning | MsgBox::OkCancel) != MsgBox::IdOk)
        return false;
    const std::string chosen = ChooseOrder ? ChooseOrder() : std::string();
    if (chosen.empty()) return false;
    OpenOrder(chosen, 0);
    return true;
}

void TDM::ClearPriceQuantities() {
    const fs::path price = PriceFile();
    std::error_code ec;
    if (!fs::is_regular_file(price, ec)) throw Exception("Прайс-лист не найден");
    THourglass hourglass;
    try {
        PointAtTable(hdsTable, price, GetPriceKey(-1),
                     hdsParams.FieldByName("ASCII").AsBoolean());
        hdsTable.Open();
        TField& order = hdsTable.FieldByName("ORDER");
        for (hdsTable.First(); !hdsTable.Eof(); hdsTable.Next()) {
            if (order.AsInteger() == 0) continue;
            hdsTable.Edit();
            order.SetAsInteger(0);
            hdsTable.Post();
        }
    } catch (...) {
        Release(hdsTable);
        throw;
    }
    Release(hdsTable);
}

bool TDM::HasOrders() const {
    return !OrderFiles::List(OrdersFolder()).empty();
}

bool TDM::HasUserFiles() const {
    std::error_code ec;
    for (fs::directory_iterator it(DataFile("out"), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError)) return true;
    }
    return false;
}

void TDM::ClearTmpFolder() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(DataFile("tmp"), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError)) files.push_back(it->path());
    }
    for (const fs::path& file : files) ForceDeleteFile(file, false);
}

double TDM::OrderSum() {
    // A quantity being typed counts as it stands.
    if (hdsOrder.Active()) PostOrCancel(hdsOrder);
    return OrderSumTotal();
}
