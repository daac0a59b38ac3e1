/*
 * Implements the search grid's data access, options, dataset following, column layout and find
 * panel over a TDataSetTableModel that the grid creates as its child. Position flows both ways.
 * The model's cursorMoved signal drives SyncCurrentIndex, which sets the view's current index
 * under syncing_. A user move arrives in currentChanged and is passed to the model, and the view
 * snaps back on a later event-loop turn if the dataset refuses. Around each model reset, the
 * header's order and widths are saved by field name and re-applied. The find panel is a child of
 * the window, placed over the grid's top or bottom edge.
 */
#include "ui/grid/SearchDBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include "engine/data/DataSet.h"
#include "engine/data/Field.h"
#include "ui/common/Guard.h"
#include "ui/grid/DataSetTableModel.h"
#include "ui/grid/DesignColumns.h"
#include "ui/grid/FindPanel.h"
#include "ui/grid/GridCellDelegate.h"

namespace {

// Field names are held as UTF-8 std::string and converted on each call.
QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Matches "[CURRENT]" after trimming, in any case, e.g. " [current] ".
bool IsCurrentName(const std::string& name) {
    return ToQString(name).trimmed().compare(QStringLiteral("[CURRENT]"), Qt::CaseInsensitive) == 0;
}

}  // namespace

TSearchDBGrid::TSearchDBGrid(QWidget* parent)
    : QTableView(parent), model_(new TDataSetTableModel(this)) {
    setModel(model_);
    // The delegate holds a reference to this grid and is parented to it, so it goes with the grid.
    setItemDelegate(new TGridCellDelegate(*this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Vertical scrolling moves by whole rows; horizontal scrolling moves by pixels, so a wide
    // column can show in part.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Rows of one height: the view never measures 200 000 rows.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is the font height plus 4 pixels.
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    rows->setMinimumSectionSize(fontMetrics().height() + 4);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setVisible(false);
    QHeaderView* titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    // The find font starts as the grid's own font until SetFindFont changes it.
    findFont_ = font();

    connect(model_, &TDataSetTableModel::cursorMoved, this,
            [this](int row, bool recordChanged) { CursorMoved(row, recordChanged); });
    // KeepHeaderState runs while the old columns still exist; RestoreHeaderState runs once the new
    // ones are in.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { KeepHeaderState(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { RestoreHeaderState(); });
    // A title wider than its column goes onto more lines, not cut mid-word.
    connect(titles, &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { WrapTitle(column, width); });
    connect(titles, &QHeaderView::sectionClicked, this,
            [this](int column) { TitleClicked(column); });
}

TSearchDBGrid::~TSearchDBGrid() {
    // Unlinking keeps the storage from calling SaveLayout on a destroyed grid.
    if (storage_ != nullptr) storage_->Unlink(this);
    // The panel may live on the window; it goes with the grid.
    delete findPanel_.data();
}

// --- Data
// -----------------------------------------------------------------------------------------

void TSearchDBGrid::SetDataSource(TDataSource* source) {
    model_->SetDataSource(source);
}

TDataSource* TSearchDBGrid::DataSource() const {
    return model_->DataSource();
}

TDataSet* TSearchDBGrid::DataSet() const {
    return model_->ActiveDataSet();
}

void TSearchDBGrid::SetColumns(std::vector<TGridColumn> columns) {
    // New columns start from their declared widths and order.
    settingColumns_ = true;
    // If the model resets here, settingColumns_ makes KeepHeaderState keep nothing; the clears and
    // ApplyColumnSettings below then lay out the declared widths and visibility.
    model_->SetColumns(std::move(columns));
    settingColumns_ = false;
    keptOrder_.clear();
    keptWidths_.clear();
    ApplyColumnSettings();
}

const std::vector<TGridColumn>& TSearchDBGrid::Columns() const {
    return model_->Columns();
}

int TSearchDBGrid::FindColumn(const std::string& fieldName) const {
    return model_->FindColumn(fieldName);
}

int TSearchDBGrid::SelectedColumn() const {
    const QModelIndex current = currentIndex();
    if (current.isValid()) return current.column();
    // Without a current index, the remembered column is returned only while it exists; e.g. with 3
    // columns a remembered 5 gives -1, and no columns gives -1.
    return model_->columnCount() > 0 && selectedColumn_ < model_->columnCount() ? selectedColumn_
                                                                                : -1;
}

void TSearchDBGrid::SetSelectedColumn(int column) {
    // Out-of-range columns are ignored; with no current row only the remembered column changes.
    if (column < 0 || column >= model_->columnCount()) return;
    selectedColumn_ = column;
    const int row = model_->CurrentRow();
    if (row < 0) return;
    // syncing_ keeps currentChanged from treating this as a user move.
    syncing_ = true;
    selectionModel()->setCurrentIndex(
        model_->index(row, column),
        QItemSelectionModel::ClearAndSelect |
            (rowSelect_ ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    syncing_ = false;
}

TField* TSearchDBGrid::SelectedField() const {
    return model_->ColumnField(SelectedColumn());
}

int TSearchDBGrid::ColumnByName(const std::string& name) const {
    // A column counts only if it has a field, so a declared column whose field is missing gives
    // -1.
    const int column = IsCurrentName(name) ? SelectedColumn() : model_->FindColumn(name);
    return model_->ColumnField(column) != nullptr ? column : -1;
}

int TSearchDBGrid::InputColumn() const {
    return ColumnByName(inputColumnName_);
}

int TSearchDBGrid::FindColumnIndex() const {
    return ColumnByName(findColumnName_);
}

// --- Options
// ---------------------------------------------------------------------------------------

void TSearchDBGrid::SetRowSelect(bool value) {
    rowSelect_ = value;
    setSelectionBehavior(value ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Re-selects the current cell so the selection follows the new behaviour at once.
    SyncCurrentIndex();
}

void TSearchDBGrid::SetAlwaysShowSelection(bool value) {
    alwaysShowSelection_ = value;
    // The delegate reads this flag while painting, so every cell is repainted.
    viewport()->update();
}

void TSearchDBGrid::SetIndicator(bool value) {
    verticalHeader()->setVisible(value);
}

// --- Following the dataset
// ----------------------------------------------------------------------------

void TSearchDBGrid::CursorMoved(int /*row*/, bool recordChanged) {
    if (recordChanged) {
        // Another record: the find panel goes and the next digit starts a
        // new number.
        HideFindPanel();
        lastInputBookmark_.clear();
    }
    // Runs on every cursor move, including moves within the same record.
    SyncCurrentIndex();
}

void TSearchDBGrid::SyncCurrentIndex() {
    const int row = model_->CurrentRow();
    QItemSelectionModel* selection = selectionModel();
    // With no selection model there is nothing to sync.
    if (selection == nullptr) return;
    syncing_ = true;
    // No current record, or no columns, leaves nothing selected.
    if (row < 0 || model_->columnCount() == 0) {
        selection->clear();
    } else {
        // Keeps the column the user is on, falls back to the remembered one, and then to 0 when
        // that is out of range.
        int column = currentIndex().isValid() ? currentIndex().column() : selectedColumn_;
        if (column < 0 || column >= model_->columnCount()) column = 0;
        const QModelIndex target = model_->index(row, column);
        // Skips setCurrentIndex when the target is already current and selected.
        if (target != currentIndex() || !selection->isSelected(target)) {
            selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                   (rowSelect_ ? QItemSelectionModel::Rows
                                                               : QItemSelectionModel::NoUpdate));
        }
        // Whole rows selected: the row comes into view upward or downward
        // only; a sideways jump to the current column would move the
        // columns the user was reading.
        const int sideways = horizontalScrollBar()->value();
        scrollTo(target, QAbstractItemView::EnsureVisible);
        if (rowSelect_) horizontalScrollBar()->setValue(sideways);
        // The find panel lies over the grid's bottom: the found row stays
        // clear of it.
        if (FindPanelVisible()) {
            // visualRect is in viewport coordinates; its top-left is mapped to the window, where
            // the panel's geometry lives, before the overlap test.
            const QRect shown(viewport()->mapTo(window(), visualRect(target).topLeft()),
                              visualRect(target).size());
            if (shown.intersects(findPanel_->geometry()))
                scrollTo(target, QAbstractItemView::PositionAtCenter);
        }
    }
    syncing_ = false;
}

void TSearchDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // selectedColumn_ follows every valid current index, including those set by syncing.
    if (current.isValid()) selectedColumn_ = current.column();
    // Changes made by syncing, or while the model is notifying, are not user moves.
    if (syncing_ || model_->Notifying()) return;
    // Any column change, even within the same row, hides the find panel.
    if (current.column() != previous.column()) HideFindPanel();
    // A move within the current row leaves the dataset alone.
    if (!current.isValid() || current.row() == model_->CurrentRow()) return;
    // The user moved: the dataset follows, or refuses and the view goes back.
    const int row = current.row();
    RunGuarded([&] { model_->MoveToRow(row); });
    // The dataset refused or ended elsewhere. The view is put back on the next event-loop turn,
    // and the QPointer covers the grid being destroyed before then.
    if (model_->CurrentRow() != row) {
        QPointer<TSearchDBGrid> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->SyncCurrentIndex();
        });
    }
}

void TSearchDBGrid::paintEvent(QPaintEvent* event) {
    // One read batch per paint: the dataset goes back to its record once.
    model_->BeginRead();
    QTableView::paintEvent(event);
    model_->EndRead();
    if (model_->TakeDeferred()) {
        // Rows left blank under a modal box: try again shortly.
        QPointer<QWidget> area(viewport());
        // Retries after 100 ms through a guarded pointer to the viewport, so nothing is touched
        // once it is gone.
        QTimer::singleShot(100, this, [area] {
            if (area) area->update();
        });
    }
}

void TSearchDBGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The panel is re-placed for the new grid size.
    if (FindPanelVisible()) PlaceFindPanel();
    if (OnResize) RunGuarded([&] { OnResize(*this); });
}

void TSearchDBGrid::WrapTitle(int column, int width) {
    // Only declared columns wrap their titles; a grid showing the fields keeps the model's titles.
    if (!model_->HasDeclaredColumns() || column < 0 ||
        column >= static_cast<int>(model_->Columns().size()))
        return;
    const TGridColumn& declared = model_->Columns()[static_cast<size_t>(column)];
    const QFontMetrics metrics(declared.titleFont ? *declared.titleFont
                                                  : horizontalHeader()->font());
    // The usable width is the section width minus the header's title margins.
    const QString lines = TitleLines(declared.title, metrics, width - TitleMargins(*this));
    const int before = horizontalHeader()->sizeHint().height();
    // An empty shown title means the declared one is used as is; a wrapped version is stored only
    // when wrapping changed it.
    model_->SetShownTitle(column, lines == declared.title ? QString() : lines);
    // Geometry is redone only when the header's preferred height changed, e.g. a title going from
    // one line to two.
    if (horizontalHeader()->sizeHint().height() != before) updateGeometries();
}

void TSearchDBGrid::TitleClicked(int column) {
    // A title click hides the find panel before the owner's hook runs.
    HideFindPanel();
    if (OnTitleClick) RunGuarded([&] { OnTitleClick(*this, column); });
}

// --- Columns over a model reset
// --------------------------------------------------------------------

void TSearchDBGrid::ApplyColumnSettings() {
    const std::vector<TGridColumn>& columns = model_->Columns();
    QHeaderView* titles = horizontalHeader();
    // Every column's width is recorded, hidden ones included, because a hidden section reports no
    // size.
    hiddenWidths_.assign(columns.size(), 0);
    const int defaultWidth = titles->defaultSectionSize();
    for (size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        // A declared width of 0 or less takes the header's default.
        int width = columns[i].width > 0 ? columns[i].width : defaultWidth;
        if (!model_->HasDeclaredColumns()) {
            if (TField* field = model_->ColumnField(column)) {
                // A grid showing the fields sizes each column by the field's display width in
                // average characters plus 4; e.g. 10 characters at 7 pixels gives 74.
                width = field->DisplayWidth() * fontMetrics().averageCharWidth() + 4;
            }
        }
        titles->resizeSection(column, width);
        hiddenWidths_[i] = width;
        titles->setSectionHidden(column, !columns[i].visible);
    }
}

void TSearchDBGrid::KeepHeaderState() {
    const std::vector<TGridColumn>& columns = model_->Columns();
    QHeaderView* titles = horizontalHeader();
    keptOrder_.clear();
    keptWidths_.clear();
    // During SetColumns nothing is kept, so the new declared layout wins.
    if (settingColumns_) return;
    // Walks visual positions, so keptOrder_ holds field names in on-screen order.
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        if (logical < 0 || static_cast<size_t>(logical) >= columns.size()) continue;
        const std::string& name = columns[static_cast<size_t>(logical)].fieldName;
        keptOrder_.push_back(name);
        // A hidden section has no size of its own, so its recorded width is kept instead.
        const int width = titles->isSectionHidden(logical)
                              ? hiddenWidths_.at(static_cast<size_t>(logical))
                              : titles->sectionSize(logical);
        keptWidths_.emplace_back(name, width);
    }
}

void TSearchDBGrid::RestoreHeaderState() {
    // Declared settings go first, and the kept state is laid on top.
    ApplyColumnSettings();
    if (keptOrder_.empty()) return;
    QHeaderView* titles = horizontalHeader();
    for (const auto& [name, width] : keptWidths_) {
        const int column = model_->FindColumn(name);
        // Names no longer among the columns are skipped; new columns keep their applied widths.
        if (column < 0) continue;
        hiddenWidths_[static_cast<size_t>(column)] = width;
        // A hidden column only has its recorded width updated.
        if (!titles->isSectionHidden(column)) titles->resizeSection(column, width);
    }
    // Each kept column moves to the next visual slot in kept order, and columns not in the list
    // end up after them. For example, kept B,A over new columns A,B,C: B moves to 0, A stays at 1,
    // C stays at 2.
    int visual = 0;
    for (const std::string& name : keptOrder_) {
        const int column = model_->FindColumn(name);
        if (column < 0) continue;
        titles->moveSection(titles->visualIndex(column), visual++);
    }
}

// --- Find panel
// -------------------------------------------------------------------------------------

void TSearchDBGrid::SetFindColumnName(std::string name) {
    findColumnName_ = std::move(name);
    // A name of only spaces counts as empty.
    const bool wanted = !ToQString(findColumnName_).trimmed().isEmpty();
    if (wanted && findPanel_ == nullptr) {
        // The parent is the window, or the grid itself when the grid is the window, so the panel
        // can reach over the grid's edges.
        findPanel_ = new TFindPanel(window() != this ? window() : this);
        findPanel_->SetFindFont(findFont_);
    } else if (!wanted && findPanel_ != nullptr) {
        // Deleting it clears the QPointer, so the panel counts as absent.
        delete findPanel_.data();
    }
}

void TSearchDBGrid::SetFindFont(const QFont& font) {
    findFont_ = font;
    if (findPanel_ != nullptr) findPanel_->SetFindFont(font);
}

TFindPanel* TSearchDBGrid::FindPanel() const {
    return findPanel_.data();
}

bool TSearchDBGrid::FindPanelVisible() const {
    return findPanel_ != nullptr && findPanel_->isVisible();
}

QString TSearchDBGrid::FindText() const {
    return findPanel_ != nullptr ? findPanel_->Text() : QString();
}

void TSearchDBGrid::HideFindPanel() {
    // While locating_ is set, the panel stays up through the moves made by the find itself. Hiding
    // also clears the text, so the next find starts from nothing.
    if (findPanel_ == nullptr || locating_ || !findPanel_->isVisible()) return;
    findPanel_->hide();
    findPanel_->SetText(QString());
}

void TSearchDBGrid::PlaceFindPanel() {
    if (findPanel_ == nullptr) return;
    QWidget* form = window();
    // Reparents when the grid now sits in another window than the panel.
    if (findPanel_->parentWidget() != form) findPanel_->setParent(form);
    // The grid's rectangle in its parent's coordinates, then in the form's.
    QPoint origin(0, 0);
    // mapTo needs an ancestor; when the grid is the window, the origin stays at 0,0.
    if (form != this) origin = mapTo(form, QPoint(0, 0));
    const int x = origin.x();
    // Top places the panel one row height plus 2 below the grid's top. Bottom lets the edit reach
    // 3 pixels past the grid's lower edge; e.g. a grid at y 100, height 300, with an edit height
    // of 22 gives y 381.
    const int y = findPosition_ == fpTop ? origin.y() + verticalHeader()->defaultSectionSize() + 2
                                         : origin.y() + height() - findPanel_->EditHeight() + 3;
    const int column = FindColumnIndex();
    // The width is the find column's width capped at the grid's width, or the whole grid width
    // without a find column.
    const int panelWidth = std::min(column >= 0 ? columnWidth(column) : width(), width());
    // Indented 2 pixels from the grid's left edge.
    findPanel_->Place(x + 2, y, panelWidth);
}

void TSearchDBGrid::Beep() {
    // An owner's beep replaces the system one.
    if (OnBeep) {
        OnBeep();
    } else {
        QApplication::beep();
    }
}
