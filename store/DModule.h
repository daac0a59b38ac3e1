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

    // ---- Orders (store/Orders.cpp) ----
    // Removes empty and damaged orders from the orders folder.
    void CheckOrders();

    // ---- end of orders ----

    // ---- Archive (store/Archive.cpp) ----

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

    // ---- end of clients state ----

    // ---- State of the price list ----

    // ---- end of price list state ----

    // ---- State of record filters ----

    // ---- end of record filters state ----

    // ---- State of orders ----

    // ---- end of orders state ----

    // ---- State of the archive ----

    // ---- end of archive state ----
};
