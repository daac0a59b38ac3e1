#pragma once
// TDM, the data module: one instance, made before the main window and kept
// for the whole run. It owns every local table and dataset, the price
// expression handler, the running totals and the current order, and carries
// the operations on them. It reaches the user only through the ports of
// common/ (message boxes, hourglass, status windows) and the main window only
// through TMainWindowPort, so tests drive it headless with TScriptedPort.
//
// The work is split by area, one unit each: DModule.cpp (creation and
// destruction), Tables.cpp (dataset settings, opening with repair), Upgrade.cpp,
// Backup.cpp, Pack.cpp, Import.cpp and ControlFiles.cpp (the tables as a
// whole), and the areas below (clients, price list, filters, orders, archive).
//
// Single-threaded: the data module and its datasets belong to the window's
// thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/DataSource.h"
#include "engine/data/DbfDataSet.h"

class TExpHandler;
class TMainWindowPort;
struct TTableSpec;

class TDM {
public:
    // Runs DataModuleCreate. A failure to open the tables is shown in the
    // error box and sets StartFailed(); the constructor itself does not raise
    // for it. dataFolder must exist.
    explicit TDM(std::filesystem::path dataFolder, TMainWindowPort* mainWindow = nullptr);
    // Runs DataModuleDestroy when it has not run; a failure there is shown in
    // the error box.
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // ---- Creation and destruction (store/DModule.cpp) ----
    // Opens every table (upgrade and repair included), imports the control
    // files and makes the remembered client current.
    void DataModuleCreate();
    // Remembers the current client in PARAMS and tidies the orders folder;
    // nothing when the start failed. Runs once.
    void DataModuleDestroy();
    // Set when the tables could not be opened at start; the window's and the
    // data module's later handlers then do nothing.
    bool StartFailed() const { return startFailed_; }

    // The data folder (absolute) and a file in it, looked up ignoring letter
    // case (the name as given when there is no such entry).
    const std::filesystem::path& DataFolder() const { return dataFolder_; }
    std::filesystem::path DataFile(std::string_view name) const;
    // A file in a subfolder of the data folder ("old", "in", "orders" ...).
    std::filesystem::path DataFile(std::string_view folder, std::string_view name) const;

    // The main window, once it exists (nullptr before and in most tests).
    TMainWindowPort* MainWindow() const { return mainWindow_; }
    void SetMainWindow(TMainWindowPort* window) { mainWindow_ = window; }

    // ---- Local tables (store/Tables.cpp, Upgrade.cpp, Backup.cpp, Pack.cpp,
    // Import.cpp, ControlFiles.cpp) ----
    // Opens the dataset on its first record, repairing it when it does not
    // open: tags rebuilt from the index specs ("file;tag;key;for;dup;order"),
    // then the files named copied back from "old" after a notice; raises the
    // open error when nothing helps.
    void OpenTableChecked(TDbfDataSet& dataSet, const std::vector<std::string>& indexSpecs,
                          const std::vector<std::string>& restoreFiles);
    // Processes "update.ini": copies the records of the tables in "old" into
    // the new tables when its Options/Data is true, then deletes it.
    void UpgradeTables();
    // Copies the local tables into "old".
    void BackupTables();
    // Packs and reindexes CLIENTS, ARCHIV_H and ARCHIV, keeping each cursor
    // at its position.
    void PackTables();
    // Writes "KEY=value" lines into the PARAMS record (appended when none).
    void ImportParams(const std::vector<std::string>& lines);
    // Writes "KEY=value" lines into the client named by their ID line, or into
    // every client without one.
    void ImportClients(const std::vector<std::string>& lines);
    // Imports and deletes "params.inf" and "clients.inf" of the data folder
    // and of "in".
    void LoadControlFiles();
    // Set while UpgradeTables copies clients: posting a client then skips the
    // rules of a changed ID.
    bool Upgrading() const { return upgrading_; }

    // ---- Clients and parameters (store/Clients.cpp) ----
    // Makes the current client's settings take effect (caches, main window).
    void ClientChanged();

    // ---- end of clients and parameters ----

    // ---- Price list and client prices (store/PriceList.cpp) ----

    // ---- end of price list ----

    // ---- Record filters (store/Filters.cpp) ----

    // ---- end of record filters ----

    // ---- Orders (store/Orders.cpp, OrderNumber.cpp, OrderFiles.h) ----
    // Starts a new order of the current client from its price file (asking
    // first when ask) and opens it; stops silently when a question is not
    // answered OK or the open order is not closed.
    void NewOrder(bool ask);
    // Opens the order (an extension is ignored) with record filter 0 (all
    // rows) or 1 (ordered rows), closing the open one without a question.
    void OpenOrder(const std::string& number, int filter);
    // Closes the open order; with ask, an order whose sum is above 0 is
    // offered to be kept (Yes), deleted (No) or left open (Cancel: false).
    bool CloseCurrentOrder(bool ask);
    // Deletes the order's three files (empty number: the current order),
    // closing it first when it is open.
    void DropOrder(const std::string& number);
    // True when all three files of the order are in the orders folder.
    bool OrderExists(const std::string& number) const;
    // Copies or moves the order to the client under a new number and returns
    // it; with check, the client must have the order's price list. The
    // current order is closed first and reopened under the new number.
    std::string TransferOrder(const std::string& number, int client, bool check, bool copy);
    // The next order number of the client (0: the current client) from the
    // number mask; advances the client's counter.
    std::string NextOrderNumber(int client);
    // Removes empty and damaged orders from the orders folder (orders in use
    // are skipped).
    void CheckOrders();
    // Offers to open the unsent orders; true when one was opened.
    bool OfferUnsentOrders();
    // Sets every quantity of the current price file to 0.
    void ClearPriceQuantities();
    // Any order in the orders folder; any file in "out".
    bool HasOrders() const;
    bool HasUserFiles() const;
    // Empties the "tmp" folder.
    void ClearTmpFolder();
    // The open order's number; empty when none is open.
    const std::string& CurrentOrder() const { return currentOrder_; }
    // The order's settings: ClientId (0 when missing), PriceName, PriceComm.
    int OrderClientId(const std::string& number);
    void SetOrderClientId(const std::string& number, int client);
    std::string OrderPriceName(const std::string& number);
    std::string OrderPriceComm(const std::string& number);
    // The order settings file of the order.
    std::filesystem::path OrderSettingsFile(const std::string& number) const;
    // The open-order dialog, set by the window: returns the chosen order
    // number, empty when none was chosen.
    std::function<std::string()> ChooseOrder;
    // The sum of the open order's ordered rows at their base price (stands in
    // for the running order sum of the price-list area in the close question).
    double OrderSumOfRows();

    // Stand-ins for operations of the clients and price-list areas until
    // they are merged (store/OrderStandIns.cpp; to be replaced by
    // GetPriceKey, the price file, the price-list description, SetCurrentClient,
    // RequireClientCode, SetFilter and Recount).
    std::string OrderPriceKey(int client);
    std::filesystem::path OrderPriceFile();
    std::string OrderPriceComment(const std::string& priceName);
    std::vector<std::string> OrderClientPriceNames(const std::string& priceNames);
    void OrderSetCurrentClient(int client);
    void OrderRequireClientCode();
    void OrderApplyFilter(int filter);

    // ---- end of orders ----

    // ---- Archive (store/Archive.cpp) ----
    // Writes the open order (under record filter 1) into the archive as a
    // header not yet delivered and one line per ordered row.
    void ArchivePreparedOrder();
    // Deletes every header not delivered (CLOSED false), with its lines.
    void PurgeUnsentArchive();
    // Deletes the delivered headers older than PARAMS.OLD_PERIOD days.
    void PurgeOldArchive();
    // Shows only the client's headers (0: the current client), newest first.
    void SetArchiveRange(int client);
    void ClearArchiveRange();
    // Starts a new order and puts the quantities of the current header's
    // lines into it.
    void LoadArchivedOrder();

    // ---- end of archive ----

    // ---- Datasets, owned for the whole run; the data sources show them ----
    TDbfDataSet hdsParams;
    TDbfDataSet hdsClients;
    TDbfDataSet hdsArchivH;
    TDbfDataSet hdsArchiv;
    TDbfDataSet hdsFilters;
    TDbfDataSet hdsTypes;
    TDbfDataSet hdsInfo;
    TDbfDataSet hdsOrder;
    // The spare dataset for one-off work (checks, copies, exports).
    TDbfDataSet hdsTable;

    TDataSource dsParams{&hdsParams};
    TDataSource dsClients{&hdsClients};
    TDataSource dsArchivH{&hdsArchivH};
    TDataSource dsArchiv{&hdsArchiv};
    TDataSource dsFilters{&hdsFilters};
    TDataSource dsOrder{&hdsOrder};
    TDataSource dsInfo{&hdsInfo};

    // The price expression: the current client's formula, compiled against
    // the open order table (created at start).
    std::unique_ptr<TExpHandler> PriceExpression;

private:
    // Gives every dataset its table, folder, key, tag, detail link and write
    // settings.
    void SetupDataSets();
    // Opens the tables of the start in their order.
    void OpenTables();
    // Packs one table into a new file that then replaces it (Pack.cpp).
    void PackTable(TDbfDataSet& dataSet, const TTableSpec& spec);

    // Wires each area's dataset events; called once by the constructor.
    void InitClients();
    void InitPriceList();
    void InitFilters();
    void InitOrders();
    void InitArchive();

    std::filesystem::path dataFolder_;
    TMainWindowPort* mainWindow_ = nullptr;
    bool startFailed_ = false;
    bool created_ = false;
    bool destroyed_ = false;
    bool upgrading_ = false;

    // ---- State of clients and parameters ----

    // ---- end of clients state ----

    // ---- State of the price list ----

    // ---- end of price list state ----

    // ---- State of record filters ----

    // ---- end of record filters state ----

    // ---- State of orders ----
    // The open order's number and its settings file (read and written
    // through TIniFile, which sees every change on disk at once).
    std::string currentOrder_;
    std::filesystem::path currentSettings_;
    std::filesystem::path OrdersFolder() const;
    // NextOrderNumber until the number is free in the orders folder.
    std::string NextFreeOrderNumber(int client);
    // Makes the order's three tags anew (a crash during a write may leave
    // them out of step with the table).
    void RebuildOrderTags(TDbfDataSet& table);
    // Opens the table; when only its index is in the way, rebuilds the tags
    // and opens again.
    void OpenOrderTable(TDbfDataSet& table);

    // ---- end of orders state ----

    // ---- State of the archive ----

    // ---- end of archive state ----
};
