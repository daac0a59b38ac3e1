#pragma once
// TMainForm, the program's main window: the price list of the open order in
// the search grid, the filter bar above it, the status bar below, and every
// command as an action reachable from the main menu, the toolbar and its
// shortcut. It holds no order data: the data module does the work, and writes
// totals, counts and list choices back through TMainWindowPort.
//
// The work is split by concern: MainForm.cpp (creation, port operations,
// caption, enabling rule, close query), MainActions.cpp (the actions' handlers),
// MainMenus.cpp (menus and toolbar), MainFilterBar.cpp (the filter bar's
// reactions), MainGrid.cpp (the grid, its colours, pictures and keys) and
// FirstActivation.cpp (the start-up sequence).

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QStringList>

#include "common/MainWindowPort.h"
#include "ui/export/ExportColumn.h"
#include "ui/main/CellColours.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class TDM;
class TFilterBar;
class QPainter;
class QRect;
class TField;
class TPlacementStorage;
class TRasDialer;
class TSearchDBGrid;
class TStatusPanels;

class TMainForm : public QMainWindow, public TMainWindowPort {
    Q_OBJECT
public:
    struct TOptions {
        // The command line without the program name ("GetPrice" ...).
        QStringList arguments;
        // The program file's name: the placement file is data folder + it + ".ini".
        std::string programName = "mirvak";
        // The system's dial-up component for the settings' dial-up page
        // (none: no entries listed); not owned.
        TRasDialer* dialUp = nullptr;
    };

    // Runs the window's creation steps (nothing beyond the controls when the
    // data module's start failed) and registers itself with the data module.
    TMainForm(TDM& dm, TOptions options, QWidget* parent = nullptr);
    // Saves placement and grid layout unless the start failed.
    ~TMainForm() override;

    // The action of that object name ("actNewOrder"); nullptr when none.
    QAction* Action(std::string_view name) const;
    bool Activated() const { return activated_; }
    // The placement file: data folder + program name + ".ini".
    std::filesystem::path PlacementFile() const;

    // ---- Operations other parts call (TMainWindowPort and the window's own) ----
    void UpdateCaption() override;
    void FillClients() override;
    void UpdatePriceDate() override;
    void SelectClient(int32_t id) override;
    void UpdateClientPanels() override;
    void UpdatePanelWidths() override;
    void FillPriceLists() override;
    void ShowPriceList(const std::string& fileName) override;
    int SelectedPriceList() const override;
    void SelectPriceList(int index) override;
    void CloseMainWindow() override;
    void ShowConnectionConfig() override;
    void PrintMessage(const std::filesystem::path& file) override;
    void SetRecordCountText(const std::string& text) override;
    void SetStatusPanelText(int panel, const std::string& text) override;
    void ShowDescriptionPanel(bool visible) override;
    void ClearFilterList() override;
    void AddFilterName(const std::string& name) override;
    void SelectFilter(int index) override;
    int SelectedFilter() const override;

    // The enabling rule (run when the user interface is idle).
    void UpdateActions();
    // A second start asked this copy to come to the front.
    void RestoreFromSecondStart();
    // The start-up sequence of the first activation (runs once).
    void FirstActivation();

    // The colours of a grid cell of the current order row (see CellColours.h).
    TCellColours CellColours(TCellColours base, bool highlighted, uint32_t highlightBack);

    TFilterBar* FilterBar() const { return filterBar_; }
    TStatusPanels* Status() const { return status_; }
    TSearchDBGrid* Grid() const { return grid_; }
    QWidget* GridWidget() const { return gridWidget_; }
    QPlainTextEdit* InfoPanel() const { return dbmInfo_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // ---- MainForm.cpp ----
    void FormCreate();
    // Runs a handler through the guard and then the enabling rule.
    void Run(const std::function<void()>& work);
    bool OrderOpen() const;
    void ShowInfoText();

    // ---- MainActions.cpp ----
    void CreateActions();
    void ConnectActions();
    void SetFilterFromAction(int number, bool focusMask);
    void GlobalConfig();
    std::vector<TExportColumn> ExportColumns() const;

    // ---- MainMenus.cpp ----
    void CreateMenus();
    void CreateToolBar();

    // ---- MainFilterBar.cpp ----
    void ConnectFilterBar();
    void RebuildFilterList();
    void FilterChosen(int index);
    void FilterMaskEdited(const QString& text);
    void ClientChosen(int index);
    bool FilterMaskKey(int key);

    // ---- MainGrid.cpp ----
    void CreateGrid();
    void DrawGridCell(QPainter& painter, const QRect& rect, int column, TField* field, bool selected);
    // Narrows the declared column widths to the grid's width (not a stored
    // layout, nor widths the user set by hand).
    void FitGridColumns();
    void ShowPhoto();
    void GridKey(int key);
    void GridTitleClicked(const std::string& fieldName);
    void GridDoubleClicked();
    std::optional<TTypeColours> TypeColours(int type);

    TDM& dm_;
    TOptions options_;
    std::string baseTitle_;
    // The order the caption names (empty: none).
    std::string captionOrder_;
    bool activated_ = false;
    bool activationQueued_ = false;
    bool filterListStale_ = false;
    std::vector<std::string> priceFiles_;
    std::vector<std::string> priceDescriptions_;
    std::map<std::string, QAction*, std::less<>> actions_;
    std::map<int, std::optional<TTypeColours>> typeColours_;
    QMenu* printMenu_ = nullptr;
    QMenu* exportMenu_ = nullptr;
    QMenu* configMenu_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    TFilterBar* filterBar_ = nullptr;
    std::unique_ptr<TPlacementStorage> placement_;
    TSearchDBGrid* grid_ = nullptr;
    bool fittingColumns_ = false;
    bool columnsSizedByUser_ = false;
    QWidget* gridWidget_ = nullptr;
    QPlainTextEdit* dbmInfo_ = nullptr;
    TStatusPanels* status_ = nullptr;
    QTimer* idle_ = nullptr;
    QTimer* infoTimer_ = nullptr;
};
