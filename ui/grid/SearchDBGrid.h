#pragma once
// TSearchDBGrid: the program's data grid. A table view over a dataset (rows
// are the dataset's visible records, the current row is the dataset's current
// record and follows it both ways) with:
//  - an incremental find panel: printable keys gather in a small edit laid
//    over the grid, and the dataset goes to the first record whose find
//    column starts with the text (a miss beeps and keeps the text);
//  - an input column: digits typed anywhere in a row write a whole number
//    into one integer field of that row, each digit posted at once, digits
//    accumulating while the record stays the same; Backspace divides by 10,
//    Delete asks "Удалить значение ?" and writes 0;
//  - a find dialog (Ctrl+F) searching the selected column record by record;
//  - hooks for the owner: cell colours and fonts, vetoes of input, find and
//    focus moves, key, double click, title click, wheel and resize;
//  - the column order and widths kept in the window's placement storage.
//
// Every event handler runs its work through RunGuarded: a failure (the
// dataset refusing a write, a scroll refused by the data module) shows in the
// error box and the grid carries on.

#include <QPointer>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

#include "ui/grid/GridColumn.h"
#include "ui/grid/PlacementStorage.h"

class TDataSet;
class TDataSource;
class TDataSetTableModel;
class TField;
class TFindPanel;

enum TFindPosition { fpTop, fpBottom };

// What the cell-parameter hook may change before a data cell is drawn.
struct TCellParams {
    QFont font;
    QColor textColor;
    QColor background;
    // The cell is shown selected (read-only for the hook).
    bool highlight = false;
};

// A search of the find dialog.
struct TGridFindOptions {
    QString text;
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
};

class TSearchDBGrid : public QTableView, public TPlacementLink {
    Q_OBJECT

public:
    explicit TSearchDBGrid(QWidget* parent = nullptr);
    ~TSearchDBGrid() override;

    // --- Data ---------------------------------------------------------------------
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const;
    // The open dataset shown; nullptr when there is none or it is closed.
    TDataSet* DataSet() const;
    // Declared columns (field, title, width, alignment, fonts); without
    // them every visible field of the dataset is a column.
    void SetColumns(std::vector<TGridColumn> columns);
    // The columns shown, by logical index (the view may show them moved).
    const std::vector<TGridColumn>& Columns() const;
    TDataSetTableModel* Model() const { return model_; }
    // The logical column of a field name ("ORDER"), -1 when none.
    int FindColumn(const std::string& fieldName) const;
    // The selected column (logical index), -1 when none, and its field.
    int SelectedColumn() const;
    void SetSelectedColumn(int column);
    TField* SelectedField() const;

    // --- Options --------------------------------------------------------------------
    // Whole rows are selected (the current cell is not framed).
    void SetRowSelect(bool value);
    bool RowSelect() const { return rowSelect_; }
    // The selection shows also when the grid has no focus.
    void SetAlwaysShowSelection(bool value);
    bool AlwaysShowSelection() const { return alwaysShowSelection_; }
    // The indicator column marking the current row.
    void SetIndicator(bool value);
    // Tab and Shift+Tab move between the cells, row after row; past the
    // last (or before the first) cell they leave the grid as usual. Off by
    // default: Tab then leaves the grid at once.
    void SetTabsMoveCells(bool value) { tabsMoveCells_ = value; }
    bool TabsMoveCells() const { return tabsMoveCells_; }
    // Whether the last load of the layout found the grid's own in the
    // placement storage (the user's widths, to be kept as they are).
    bool LayoutStored() const { return layoutStored_; }

    // --- Focus moves ------------------------------------------------------------------
    // Enter and double click move the focus to FocusNext, Esc (and the grid
    // being disabled while focused) to FocusPrev; none means no move.
    void SetFocusNext(QWidget* target) { focusNext_ = target; }
    QWidget* FocusNext() const { return focusNext_; }
    void SetFocusPrev(QWidget* target) { focusPrev_ = target; }
    QWidget* FocusPrev() const { return focusPrev_; }

    // --- Input and find columns ---------------------------------------------------------
    // A field name, or "[CURRENT]" (any case) for the selected column.
    void SetInputColumnName(std::string name) { inputColumnName_ = std::move(name); }
    const std::string& InputColumnName() const { return inputColumnName_; }
    // Setting a name makes the find panel, an empty one removes it.
    void SetFindColumnName(std::string name);
    const std::string& FindColumnName() const { return findColumnName_; }
    void SetFindFont(const QFont& font);
    QFont FindFont() const { return findFont_; }
    void SetFindPosition(TFindPosition position) { findPosition_ = position; }
    TFindPosition FindPosition() const { return findPosition_; }
    // The panel (nullptr without a find column), whether it shows, its text.
    TFindPanel* FindPanel() const;
    bool FindPanelVisible() const;
    QString FindText() const;
    // The logical columns of the input and find columns; -1 when none
    // (also when the column's field is missing).
    int InputColumn() const;
    int FindColumnIndex() const;

    // --- Layout storage -------------------------------------------------------------------
    // The grid saves and loads its column order and widths when the storage
    // does; a grid without an object name, or a storage without a file, keeps
    // nothing. Sections: storage root + window class + "." + object name
    // (e.g. "TMainForm.Grid") for declared columns; storage root + the
    // dataset's name (SetDataSetName) for a grid showing the fields.
    void SetIniStorage(TPlacementStorage* storage);
    TPlacementStorage* IniStorage() const { return storage_; }
    void SetDataSetName(std::string name) { dataSetName_ = std::move(name); }
    std::string LayoutSection() const;
    void SaveLayout() override;
    void LoadLayout() override;
    void StorageDestroyed() override { storage_ = nullptr; }

    // --- Hooks (set by the owner) ------------------------------------------------------------
    // May veto a focus move (next: forward).
    std::function<void(TSearchDBGrid&, bool next, bool& canFocus)> OnCanFocusNext;
    // Asked before the find panel opens for a key.
    std::function<void(TSearchDBGrid&, QChar key, bool& canFind)> OnCanFind;
    // Asked before every value is written into the input column.
    std::function<void(TSearchDBGrid&, int value, bool& canInput)> OnCanInput;
    // Font, text colour and background of a data cell before it is drawn;
    // the dataset stands on the cell's record meanwhile.
    std::function<void(TSearchDBGrid&, TField* field, TCellParams& params)> OnGetCellParams;
    // Drawing over a data cell after the default drawing; the dataset stands
    // on the cell's record meanwhile.
    std::function<void(TSearchDBGrid&, QPainter& painter, const QRect& rect, int column,
                       TField* field, bool selected)>
        OnDrawColumnCell;
    // A key before the grid's own handling; handled = true stops it there.
    std::function<void(TSearchDBGrid&, QKeyEvent& event, bool& handled)> OnKeyDown;
    std::function<void(TSearchDBGrid&)> OnDblClick;
    // A click on a column title (logical column).
    std::function<void(TSearchDBGrid&, int column)> OnTitleClick;
    // The wheel before the grid moves the record; handled = true stops it.
    std::function<void(TSearchDBGrid&, bool up, bool& handled)> OnMouseWheel;
    std::function<void(TSearchDBGrid&)> OnResize;
    // The beep of a failed find step; QApplication::beep when not set.
    std::function<void()> OnBeep;

    // --- Operations ---------------------------------------------------------------------------
    // Writes a value into the input column of the current record (the
    // OnCanInput veto, edit, post); raises what the dataset raises.
    void WriteInput(int value);
    // The input column's value of the current record; 0 without one.
    int InputValue() const;
    // One step of the incremental find with a key (Backspace: '\b').
    void FindStep(QChar key);
    // Moves the focus forward (Enter) or backward (Esc).
    void MoveFocus(bool next);
    // Hides the find panel unless the grid is positioning for a find.
    void HideFindPanel();
    // One find-next of the find dialog on the selected field, starting after
    // the current record; stays put when nothing is found. Returns whether
    // a record was found.
    bool FindNext(const TGridFindOptions& options);
    // Opens the shared find dialog for this grid (Ctrl+F).
    void ShowFindDialog();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TGridCellDelegate;

    void AttachFindDialog();
    void KeyPress(QChar key);
    void DeleteInput();
    void CursorMoved(int row, bool recordChanged);
    void SyncCurrentIndex();
    void TitleClicked(int column);
    void WrapTitle(int column, int width);
    void PlaceFindPanel();
    void Beep();
    bool LocatePrefix(TField& field, const QString& text);
    void MoveFocusFrom(bool next, bool askOwner, int depth);
    bool TabToCell(bool next);
    int ColumnByName(const std::string& name) const;
    void ApplyColumnSettings();
    void KeepHeaderState();
    void RestoreHeaderState();

    TDataSetTableModel* model_;
    // Lives on the window, which may destroy it before the grid.
    QPointer<TFindPanel> findPanel_;
    QWidget* focusNext_ = nullptr;
    QWidget* focusPrev_ = nullptr;
    std::string inputColumnName_;
    std::string findColumnName_;
    QFont findFont_;
    TFindPosition findPosition_ = fpBottom;
    TPlacementStorage* storage_ = nullptr;
    std::string dataSetName_;
    bool rowSelect_ = false;
    bool tabsMoveCells_ = false;
    bool layoutStored_ = false;
    bool alwaysShowSelection_ = false;
    bool locating_ = false;
    bool syncing_ = false;
    bool settingColumns_ = false;
    // The column kept selected while there is no current row.
    int selectedColumn_ = 0;
    std::string lastInputBookmark_;
    // Column order and widths by field name, kept over a model reset.
    std::vector<std::string> keptOrder_;
    std::vector<std::pair<std::string, int>> keptWidths_;
    // Widths of hidden columns (a hidden section has none).
    std::vector<int> hiddenWidths_;
};
