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

class TDialUpEntries;
class TExpHandler;
class TExpTableAccess;
class TMainWindowPort;
struct TLocalTable;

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
    // open: tags rebuilt from the index descriptions ("file;tag;key;for;dup;order"),
    // then the files named copied back from "old" after a notice; raises the
    // open error when nothing helps.
    void OpenTableChecked(TDbfDataSet& dataSet, const std::vector<std::string>& tagDescriptions,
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
    // Values out of their range are refused one by one (store/SupplierValues.h)
    // and the value stored before stays; the refusals are returned. A changed
    // PRICE_PASS re-enciphers the unsent orders it protects in the same step.
    std::vector<std::string> ImportParams(const std::vector<std::string>& lines);
    // Writes "KEY=value" lines into the client named by their ID line, or into
    // every client without one; values checked as ImportParams does, and a
    // changed PASSWORD or CRYPTPRICE re-enciphers that client's unsent orders.
    std::vector<std::string> ImportClients(const std::vector<std::string>& lines);
    // The same for the client record hdsClients stands on (a client's own
    // control file).
    std::vector<std::string> ImportClientRecord(const std::vector<std::string>& lines);
    // Imports and deletes "params.inf" and "clients.inf" of the data folder
    // and of "in".
    void LoadControlFiles();
    // Set while UpgradeTables copies clients: posting a client then skips the
    // rules of a changed ID.
    bool Upgrading() const { return upgrading_; }

    // ---- Clients and parameters (store/Clients.cpp, ClientEvents.cpp,
    // ClientOrders.cpp) ----
    // Makes the current client's settings take effect: the client cache, the
    // main window's client panels and price lists, and an open order of
    // another client (moved to this one or closed, as the user answers).
    void ClientChanged();
    // Makes the client with that ID current; "Данный клиент не найден" when
    // there is none (the current client stays).
    void SetCurrentClient(int32_t id);
    // Raises when a client has ID 0 or an empty name.
    void CheckClients();
    // Raises "Для клиента не задан код" when the current client's ID is 0 or less.
    void RequireClientCode();
    // True when the connection setting is usable; otherwise the error box and
    // the configuration dialog's connection page, and false.
    bool CheckConnection();
    // Shows the supplier's newest message file once per day of its date.
    void ShowNewMessage();
    // The client cache: the current client's ID and markup as last taken.
    int32_t ClientId() const { return clientId_; }
    int32_t ClientForcount() const { return clientForcount_; }
    // The system's dial-up entries (none until set); not owned.
    void SetDialUp(TDialUpEntries* dialUp) { dialUp_ = dialUp; }

    // Order files of a client, as the rules of a changed code and of a
    // deleted client need them. Numbers come from NextOrderNumber, a moved
    // order goes through the order file set's noted move (OrderFiles::MoveSet)
    // and a deleted client's orders through DropOrder; the move stays apart
    // from TransferOrder because the client's new code is not posted yet when
    // its orders move.
    // The order numbers in "orders" whose settings file names the client.
    std::vector<std::string> OrdersOfClient(int32_t id) const;
    // The order's client (0 when the settings file does not name one).
    int32_t ClientOfOrder(const std::string& name) const;
    // Renames the order's three files to a new number of the client record
    // hdsClients stands on and writes the new client into its settings.
    std::string MoveOrderToEditedClient(const std::string& name);

    // ---- end of clients and parameters ----

    // ---- Price list and client prices (store/PriceList.cpp, OrderEvents.cpp,
    // RunningTotals.cpp) ----
    // The current client's price file (data folder + PRICE_NAME with ".dbf")
    // and its modification time (0 when missing).
    std::filesystem::path PriceFile() const;
    double PriceDate() const;
    // The protection key of the client's price and order tables (-1: the
    // current client); "Не найден клиент с кодом %d" when there is none.
    std::string GetPriceKey(int32_t id = -1);
    // Compiles the current client's formula again and walks the visible rows
    // of the open order once: count sets the record count, sum the order sum.
    void Recount(bool count, bool sum);
    // Opens the descriptions table linked to the order (when INFO.DBF exists
    // and the order's controls are enabled).
    void OpenDescriptions();
    // The running totals of the open order (all 0 while none is open).
    int RecordCountTotal() const { return recordCount_; }
    int OrderedLinesTotal() const { return orderedLines_; }
    double OrderSumTotal() const { return orderSum_; }
    // Set by opening an order; kept by every post afterwards.
    void SetOrderedLines(int count);
    // All three totals 0, their texts shown (closing an order).
    void ResetTotals();
    // The current client's price of an order row read apart from the cursor
    // (0 when the formula gives none for it, as the grid shows it).
    double ClientPriceOf(const TExpTableAccess& row);
    // While held, posts keep the totals without showing them; a batch of
    // writes shows them once at its end (releasing shows them).
    void HoldTotals(bool held);

    // ---- end of price list ----

    // ---- Record filters (store/Filters.cpp) ----
    // Fills the main window's filter list from FILTERS and applies filter 0.
    void FillFilters();
    // Applies filter n (FILTERS, else the built-in 0, 1 or 2) with the typed
    // text to the order table and recounts its rows.
    void SetFilter(int n, const std::string& text);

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
    // Removes empty orders from the orders folder and moves an order whose
    // table is damaged by its own content into the quarantine folder
    // "damaged" of the data folder, with a message. Orders in use are
    // skipped; an order that cannot be opened for access or key reasons is
    // kept and the reason shown. Nothing is ever deleted because it did not open.
    void CheckOrders();
    // The quarantine folder of damaged orders.
    std::filesystem::path DamagedFolder() const;
    // The key of a price or order table under a client's settings: the
    // client's PASSWORD when CRYPTPRICE is set and the password is not blank,
    // else PARAMS.PRICE_PASS.
    static std::string PriceKeyRule(bool cryptPrice, std::string_view password,
                                    std::string_view pricePass);
    // Settles re-keyings of unsent orders that a crash cut short: each order
    // keeps the one of its two tables that opens with the client's key as
    // the tables hold it now. Run at start once the tables are open.
    void FinishOrderRekeying();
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
    // The running order sum after the row being typed is posted (the close
    // question weighs it).
    double OrderSum();

    // The description of a price list in the current client's PRICENAMES.
    std::string OrderPriceComment(const std::string& priceName);
    // Record filter 0 (all rows) or 1 (ordered rows) on the open order.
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
    // Makes the dataset's tags anew from the descriptions (every index file
    // reindexed without descriptions), the table held for ourselves; errors are
    // left for the next open to show (Tables.cpp).
    void RebuildTags(TDbfDataSet& dataSet, const std::vector<std::string>& tagDescriptions);
    // Copies the files that "old" holds back into the data folder, each
    // through a temporary name; the index files named go first and come back
    // only with their table. False when "old" held none of them.
    bool RestoreFromOld(const std::vector<std::string>& files);
    // Packs one table into a new file that then replaces it, and moves the
    // cursor to the position-th record (Pack.cpp).
    void PackTable(TDbfDataSet& dataSet, const TLocalTable& local, int position);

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
    void hdsClientsAfterInsert();
    void hdsClientsAfterEdit();
    void hdsClientsBeforePost();
    void hdsClientsBeforeDelete();
    // Takes the ID and markup of the record hdsClients stands on.
    void CacheClient();
    // Gives the archive headers of one client another client; the headers
    // changed (as bookmarks), so that a failed code change can undo it.
    std::vector<TBookmark> RetagArchive(int32_t from, int32_t to);
    void UndoRetagArchive(const std::vector<TBookmark>& headers, int32_t id);
    // Deletes the archive headers (with their lines) of a client.
    void DeleteClientArchive(int32_t id);

    int32_t clientId_ = 0;
    int32_t clientForcount_ = 0;
    int32_t editStartId_ = 0;
    TDialUpEntries* dialUp_ = nullptr;

    // ---- end of clients state ----

    // ---- State of the price list ----
    void hdsOrderBeforeOpen();
    void hdsOrderAfterOpen();
    void hdsOrderCalcFields();
    void hdsOrderBeforeEdit();
    void hdsOrderBeforePost();
    void hdsOrderBeforeScroll();
    void hdsOrderBeforeClose();
    // The current client's formula compiled against the open order table;
    // raises the engine's error when it does not compile or gives no number.
    void CompilePriceExpression();
    // The DELAY and RET_FORCT of the current client record.
    int32_t ClientDelay() const;
    double ClientRetailMarkup() const;
    // Sets a total and writes its text to the window when the text changed.
    void ShowTotals();

    // The price of one row by the compiled formula; raises the engine's
    // error when it fails or gives no finite number.
    double RowPrice(const TExpTableAccess* row);

    bool formulaAttached_ = false;
    // A formula whose evaluation failed on a row was reported once; rows it
    // fails on read price 0 without a further message until it changes.
    std::string reportedFormulaFault_;
    // During the walk of Recount the client's DELAY is read once.
    bool walking_ = false;
    int32_t walkDelay_ = 0;
    // The order table's fields, taken when it opens.
    TField* orderField_ = nullptr;
    TField* restField_ = nullptr;
    TField* boxField_ = nullptr;
    TField* boxMultField_ = nullptr;
    TField* priceForField_ = nullptr;
    TField* priceRetField_ = nullptr;
    TField* sumField_ = nullptr;
    TField* restStrField_ = nullptr;
    double oldQuantity_ = 0;
    int recordCount_ = 0;
    int orderedLines_ = 0;
    double orderSum_ = 0;
    std::string recordCountText_;
    std::string orderedLinesText_;
    std::string orderSumText_;
    bool totalsShown_ = false;
    bool totalsHeld_ = false;

    // ---- end of price list state ----

    // ---- State of record filters ----
    // The supplier filter ("n:EXPRESSION") whose compile error was shown
    // last; the same filter failing again stays silent.
    std::string reportedFilterFault_;

    // ---- end of record filters state ----

    // ---- State of orders ----
    // The open order's number and its settings file (read and written
    // through TIniFile, which sees every change on disk at once).
    std::string currentOrder_;
    std::filesystem::path currentSettings_;
    std::filesystem::path OrdersFolder() const;
    // NextOrderNumber until the number is free in the orders folder.
    std::string NextFreeOrderNumber(int client);
    // Posts the PARAMS or CLIENTS record being edited; each unsent order whose
    // key the post changes is re-enciphered with the new key first into a
    // side folder of its own (number + ".rekey"), then the post decides, and
    // the re-enciphered tables take their place (FinishOrderRekeying settles
    // a crash in between).
    struct TOrderKey {
        std::string number;
        int client = 0;
        std::string key;
    };
    // Each unsent order with its client and key as the tables hold them now.
    std::vector<TOrderKey> UnsentOrderKeys();
    void PostRekeyingOrders(TDbfDataSet& table, const std::vector<TOrderKey>& before);
    // Writes the lines that pass the checks into the record and posts it
    // through PostRekeyingOrders; returns the refusals.
    std::vector<std::string> ApplySupplierLines(TDbfDataSet& table,
                                                const std::vector<std::string>& lines);
    // The key of the client's orders with the edited record's values in
    // place of the stored ones (the record of hdsParams or hdsClients).
    std::string PendingPriceKey(int32_t client, const TDbfDataSet& edited);
    // Moves an order's files into the quarantine folder; returns where the
    // table went.
    std::filesystem::path QuarantineOrder(const std::string& number);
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
