/*
 * Shows a dataset, reached through a data source, as a flat read-only Qt table model whose rows
 * are read only when a view asks for them. A private link subclass passes the dataset's
 * notifications to the Link* handlers. Those handlers reset the model, resize the rows, or refresh
 * the current row, and they tell the view through cursorMoved. RowTexts reads a row by silently
 * standing the dataset on it with SilentGoto and putting it back with SilentRestore. The put-back
 * happens at once, or when the outermost BeginRead/EndRead batch ends. A process-wide count of
 * datasets under silent read makes every model's link ignore those datasets meanwhile, and
 * failures are caught and reported once through a deferred error box.
 */
#include "ui/grid/DataSetTableModel.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <unordered_map>

#include "engine/data/DataLink.h"
#include "engine/data/DataSource.h"
#include "engine/data/DbfDataSet.h"
#include "engine/data/Field.h"
#include "ui/common/Guard.h"
#include "ui/common/NumberText.h"

namespace {

// Datasets some model is reading silently right now: every model's link
// ignores their notifications meanwhile, so that two grids on one dataset do
// not make each other read again and again.
std::unordered_map<const TDataSet*, int>& SilentReads() {
    // A count rather than a flag: when two models read the same dataset at once, each adds one,
    // and the entry goes only when SilentRestore brings it back to zero.
    static std::unordered_map<const TDataSet*, int> reads;
    return reads;
}

bool ReadSilently(const TDataSet* dataSet) {
    // True while any model, not only this one, has the dataset in a silent read; TLink::Ignored
    // asks this.
    return SilentReads().count(dataSet) != 0;
}

QString ToQString(const std::string& text) {
    // Decodes with the string's explicit length, so the conversion does not stop at the first zero
    // byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Trimmed(const std::string& text) {
    // Only blanks and tabs count as space; an all-blank name comes back empty, which FindColumn
    // treats as no name at all.
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    // Both names are decoded from UTF-8 first, so the case folding works on letters beyond ASCII
    // too.
    return QString::compare(ToQString(a), ToQString(b), Qt::CaseInsensitive) == 0;
}

Qt::Alignment FieldAlignment(const TField& field) {
    // Anything but right or center, taLeftJustify included, ends up left; the vertical alignment
    // is always centered.
    switch (field.Alignment()) {
        case taRightJustify:
            return Qt::AlignRight | Qt::AlignVCenter;
        case taCenter:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case taLeftJustify:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

// A field's display text as the screen shows it: sums and prices with the
// decimal comma and grouped thousands; whole numbers (codes, quantities)
// and everything else as the field gives it.
QString ScreenText(const TField& field) {
    const QString text = ToQString(field.DisplayText());
    const TFieldType type = field.DataType();
    return type == ftFloat || type == ftCurrency ? LocalNumber(text) : text;
}

namespace {

// Sets a flag for the lifetime of the object (nesting keeps it set).
class TNotifying {
public:
    // Keeps the earlier value so that nesting works: LinkRecordChanged calling LinkDataSetChanged
    // leaves the flag true when the inner guard ends, and false only when the outer one ends.
    explicit TNotifying(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~TNotifying() { flag_ = before_; }
    TNotifying(const TNotifying&) = delete;
    TNotifying& operator=(const TNotifying&) = delete;

private:
    bool& flag_;
    bool before_;
};

}  // namespace

// ActiveChanged always reaches the model, so a dataset closing during a silent read is never
// missed. Every other callback is dropped while any model reads the dataset silently.
// LayoutChanged is handled like ActiveChanged, which rebuilds the columns.
class TDataSetTableModel::TLink : public TDataLink {
public:
    explicit TLink(TDataSetTableModel& model) : model_(model) {}

protected:
    void ActiveChanged() override { model_.LinkActiveChanged(); }
    void EditingChanged() override {
        if (!Ignored()) model_.LinkRecordChanged();
    }
    void DataSetChanged() override {
        if (!Ignored()) model_.LinkDataSetChanged();
    }
    void DataSetScrolled(int) override {
        if (!Ignored()) model_.LinkScrolled();
    }
    void LayoutChanged() override {
        if (!Ignored()) model_.LinkActiveChanged();
    }
    void RecordChanged(TField*) override {
        if (!Ignored()) model_.LinkRecordChanged();
    }

private:
    bool Ignored() const { return ReadSilently(DataSet()); }

    TDataSetTableModel& model_;
};

// The link exists from construction until the destructor, so link_ is never null in between.
TDataSetTableModel::TDataSetTableModel(QObject* parent)
    : QAbstractTableModel(parent), link_(std::make_unique<TLink>(*this)) {}

TDataSetTableModel::~TDataSetTableModel() {
    // Put a dataset being read back before the link goes.
    batchDepth_ = 0;
    SilentRestore();
    // SilentRestore above still needs link_ to put OnDataChange back, so the link goes only after
    // it.
    link_.reset();
}

void TDataSetTableModel::SetDataSource(TDataSource* source) {
    // Setting the same source again is a no-op: no reset and no cursorMoved.
    if (source == link_->DataSource()) return;
    batchDepth_ = 0;
    // A silent read is ended on the old source's dataset before the switch, because SilentRestore
    // puts OnDataChange back on link_->DataSource(); with batchDepth_ zeroed, a later EndRead does
    // nothing.
    SilentRestore();
    link_->SetDataSource(source);
    Reset();
}

TDataSource* TDataSetTableModel::DataSource() const {
    return link_->DataSource();
}

TDataSet* TDataSetTableModel::ActiveDataSet() const {
    return link_->Active() ? link_->DataSet() : nullptr;
}

void TDataSetTableModel::SetColumns(std::vector<TGridColumn> columns) {
    // Shown titles are kept by column index, so they are dropped together with the old columns.
    declared_ = std::move(columns);
    shownTitles_.clear();
    Reset();
}

void TDataSetTableModel::SetShownTitle(int column, const QString& text) {
    // Only declared columns take a shown title, and an index out of range is ignored; the header
    // is told only when the title really changes, and an empty text drops the override.
    if (!HasDeclaredColumns() || column < 0 || column >= static_cast<int>(columns_.size())) return;
    const auto found = shownTitles_.find(column);
    const QString before = found == shownTitles_.end() ? QString() : found->second;
    if (before == text) return;
    if (text.isEmpty()) {
        shownTitles_.erase(column);
    } else {
        shownTitles_[column] = text;
    }
    emit headerDataChanged(Qt::Horizontal, column, column);
}

TField* TDataSetTableModel::ColumnField(int column) const {
    // fields_ runs parallel to columns_; an entry is null for a declared column whose field the
    // dataset lacks, or when the dataset is closed.
    if (column < 0 || static_cast<size_t>(column) >= fields_.size()) return nullptr;
    return fields_[static_cast<size_t>(column)];
}

int TDataSetTableModel::FindColumn(const std::string& fieldName) const {
    const std::string name = Trimmed(fieldName);
    if (name.empty()) return -1;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (SameName(columns_[i].fieldName, name)) return static_cast<int>(i);
    }
    return -1;
}

// --- Following the dataset
// ------------------------------------------------------------------------

void TDataSetTableModel::LinkActiveChanged() {
    // A batch that is still open is dropped, because the rows it was reading may no longer exist.
    batchDepth_ = 0;
    moved_ = false;  // the dataset closed or changed its fields: nothing to put back
    // Because moved_ is cleared first, SilentRestore puts back only the handlers and controls,
    // with no GotoBookmark on a dataset that has closed or changed.
    if (movedDataSet_ != nullptr) SilentRestore();
    Reset();
}

void TDataSetTableModel::LinkDataSetChanged() {
    const TNotifying notifying(notifying_);
    // A new change of the dataset allows one new failure report.
    reported_ = false;
    // Any record may have changed, so every cached row is forgotten.
    cache_.clear();
    const int count = ReadRowCount();
    // Rows come and go at the end: the columns (their order and widths in
    // the view) stay as they are.
    // The current record first: a view reading rows from the signals below
    // must find the dataset's record to go back to.
    const int oldRows = rows_;
    rows_ = count;
    const TCurrentChange change = ReadCurrent();
    // rows_ holds the new count only while ReadCurrent runs, so that its row >= rows_ check uses
    // it. For example, going from 10 to 15 rows with the record on row 12 keeps row 12 instead of
    // -1. The old count is then put back for the insert or remove below.
    rows_ = oldRows;
    if (count > rows_) {
        // The new rows are inserted at the end; for example, 10 rows growing to 15 inserts rows 10
        // through 14.
        beginInsertRows(QModelIndex(), rows_, count - 1);
        rows_ = count;
        endInsertRows();
    } else if (count < rows_) {
        beginRemoveRows(QModelIndex(), count, rows_ - 1);
        rows_ = count;
        endRemoveRows();
    }
    if (rows_ > 0 && !columns_.empty()) {
        // The cache was emptied, so every remaining cell is marked changed, together with the
        // vertical header that carries the current-row marker.
        emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1));
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
    // Forced, so the view hears cursorMoved even when the row stayed the same.
    AnnounceCurrent(change, true);
}

void TDataSetTableModel::LinkScrolled() {
    // A move changes no texts, so the cache stays; cursorMoved is sent only if the row or the
    // record differs.
    UpdateCurrent(false);
}

void TDataSetTableModel::LinkRecordChanged() {
    const TNotifying notifying(notifying_);
    // A write into the current record, or a change of its edit state.
    TDataSet* dataSet = ActiveDataSet();
    // The row that was current before ReadCurrent runs; its cache entry and cells are the ones
    // refreshed.
    const int row = currentRow_;
    if (row >= 0) cache_.erase(row);
    // Only in browse state can a post be complete; while the record is being edited, the row count
    // is not read again.
    if (dataSet != nullptr && dataSet->State() == dsBrowse) {
        // A post may have changed the rows (a key changed, a record was added).
        const int count = ReadRowCount();
        if (count != rows_) {
            // A different count takes the full path, which also announces the cursor; the nested
            // TNotifying keeps notifying_ set until this method ends.
            LinkDataSetChanged();
            return;
        }
    }
    const TCurrentChange change = ReadCurrent();
    if (row >= 0 && row < rows_ && !columns_.empty()) {
        emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
    }
    AnnounceCurrent(change, false);
}

void TDataSetTableModel::Reset() {
    const TNotifying notifying(notifying_);
    // Every state change sits between beginResetModel and endResetModel, the current row included,
    // so the view sees a single consistent reset.
    beginResetModel();
    reported_ = false;
    cache_.clear();
    BuildColumns();
    rows_ = ReadRowCount();
    const TCurrentChange change = ReadCurrent();
    endResetModel();
    AnnounceCurrent(change, true);
    // Sent last, after the view has taken the reset and the cursor.
    emit layoutReset();
}

void TDataSetTableModel::Refresh() {
    LinkDataSetChanged();
}

void TDataSetTableModel::BuildColumns() {
    columns_.clear();
    fields_.clear();
    TDataSet* dataSet = ActiveDataSet();
    // Declared columns get one field pointer each, null when the field is not found; without
    // declared columns, each visible field gets a default column with no title, so its header
    // falls back to DisplayLabel.
    if (!declared_.empty()) {
        columns_ = declared_;
        for (const TGridColumn& column : columns_) {
            fields_.push_back(dataSet != nullptr ? dataSet->FindField(Trimmed(column.fieldName))
                                                 : nullptr);
        }
        return;
    }
    if (dataSet == nullptr) return;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField& field = dataSet->Fields(i);
        if (!field.Visible()) continue;
        TGridColumn column;
        column.fieldName = field.FieldName();
        columns_.push_back(column);
        fields_.push_back(&field);
    }
}

int TDataSetTableModel::ReadRowCount() const {
    TDataSet* dataSet = ActiveDataSet();
    if (dataSet == nullptr) return 0;
    try {
        // A TDbfDataSet counts its own visible rows; other datasets use RecordCount, checking
        // IsEmpty first. Any failure counts as no rows and is reported.
        if (auto* dbf = dynamic_cast<TDbfDataSet*>(dataSet)) return dbf->VisibleRowCount();
        return dataSet->IsEmpty() ? 0 : dataSet->RecordCount();
    } catch (...) {
        Report(std::current_exception());
        return 0;
    }
}

TDataSetTableModel::TCurrentChange TDataSetTableModel::ReadCurrent() {
    int row = -1;
    TBookmark bookmark;
    if (TDataSet* dataSet = ActiveDataSet()) {
        try {
            // RecNo is 1-based, hence the -1; an empty dataset keeps row -1 and a default
            // bookmark.
            if (!dataSet->IsEmpty()) {
                bookmark = dataSet->GetBookmark();
                if (auto* dbf = dynamic_cast<TDbfDataSet*>(dataSet)) {
                    row = dbf->CurrentRow();
                } else {
                    row = dataSet->RecNo() - 1;
                }
            }
        } catch (...) {
            Report(std::current_exception());
        }
    }
    // A position past the known rows counts as no current row.
    if (row >= rows_) row = -1;
    // The record is compared by bookmark, so a different record on the same row index, for example
    // after a delete, still counts as a change.
    TCurrentChange change{currentRow_, bookmark != currentBookmark_};
    currentRow_ = row;
    currentBookmark_ = bookmark;
    return change;
}

void TDataSetTableModel::AnnounceCurrent(const TCurrentChange& change, bool force) {
    const int row = currentRow_;
    if (change.oldRow != row) {
        // Both header sections are repainted so the marker moves; the old one only while it is
        // still inside the rows, since after a removal it may be gone.
        if (change.oldRow >= 0 && change.oldRow < rows_) {
            emit headerDataChanged(Qt::Vertical, change.oldRow, change.oldRow);
        }
        if (row >= 0) emit headerDataChanged(Qt::Vertical, row, row);
    }
    if (force || change.recordChanged || change.oldRow != row) {
        emit cursorMoved(row, change.recordChanged);
    }
}

void TDataSetTableModel::UpdateCurrent(bool force) {
    AnnounceCurrent(ReadCurrent(), force);
}

void TDataSetTableModel::MoveToRow(int row) {
    TDataSet* dataSet = ActiveDataSet();
    if (dataSet == nullptr || row < 0 || row >= rows_ || row == currentRow_) return;
    // A move to a neighbouring row goes through MoveBy(±1). Without a current row, or for a longer
    // move, the code jumps: TDbfDataSet by GotoRow, others by First and then MoveBy(row), e.g.
    // five steps for row 5. Exceptions from the scroll events are not caught here.
    if (currentRow_ >= 0 && (row == currentRow_ + 1 || row == currentRow_ - 1)) {
        dataSet->MoveBy(row - currentRow_);
    } else if (auto* dbf = dynamic_cast<TDbfDataSet*>(dataSet)) {
        dbf->GotoRow(row);
    } else {
        dataSet->First();
        dataSet->MoveBy(row);
    }
}

// --- Reading rows ------------------------------------------------------------------------------

bool TDataSetTableModel::Reading() const {
    // A silent read is open exactly while movedDataSet_ is set.
    return movedDataSet_ != nullptr;
}

bool TDataSetTableModel::Blocked(const TDataSet& dataSet) const {
    // Controls disabled by a silent read of this model do not count.
    if (dataSet.State() != dsBrowse || (dataSet.ControlsDisabled() && !Reading())) return true;
    // A box shown from one of the dataset's own events (a scroll the data
    // module refuses) stands in the middle of its operation: the rows wait
    // until it closes. A dialog opened over the window finds the dataset
    // between operations, and the rows behind it are read as always.
    if (!Reading() && Busy && Busy()) {
        deferred_ = true;
        return true;
    }
    return false;
}

bool TDataSetTableModel::TakeDeferred() {
    return std::exchange(deferred_, false);
}

bool TDataSetTableModel::SilentGoto(int row) const {
    TDataSet* dataSet = ActiveDataSet();
    if (dataSet == nullptr || row < 0 || row >= rows_) return false;
    // The current row needs no move, unless a read is open and the dataset may stand elsewhere.
    if (row == currentRow_ && !Reading()) return true;
    if (Blocked(*dataSet)) return false;
    // Not in the middle of the dataset telling its links of a change.
    if (notifying_ && !Reading()) return false;
    if (!Reading()) {
        // An empty dataset has no bookmark to go back to.
        if (dataSet->IsEmpty()) return false;
        // Neither the dataset's scroll events nor any grid hear of these moves.
        movedDataSet_ = dataSet;
        ++SilentReads()[dataSet];
        savedBookmark_ = dataSet->GetBookmark();
        savedBeforeScroll_ = std::exchange(dataSet->BeforeScroll, nullptr);
        savedAfterScroll_ = std::exchange(dataSet->AfterScroll, nullptr);
        if (TDataSource* source = link_->DataSource()) {
            savedDataChange_ = std::exchange(source->OnDataChange, nullptr);
        }
        dataSet->DisableControls();
    }
    // Marks that the position must be put back.
    moved_ = true;
    if (auto* dbf = dynamic_cast<TDbfDataSet*>(dataSet)) return dbf->GotoRow(row);
    dataSet->First();
    // Succeeds only when MoveBy took all the steps; e.g. row 7 with only 5 records after the first
    // gives false.
    return dataSet->MoveBy(row) == row;
}

void TDataSetTableModel::SilentRestore() const {
    TDataSet* dataSet = movedDataSet_;
    if (dataSet == nullptr) return;
    // Cleared first, so Reading() is false from here on and a nested call returns at once.
    movedDataSet_ = nullptr;
    try {
        // Goes back only if this read moved the dataset and the dataset is still open; a failure
        // is reported, and the rest of the restore still runs.
        if (moved_ && dataSet->Active()) dataSet->GotoBookmark(savedBookmark_);
    } catch (...) {
        Report(std::current_exception());
    }
    moved_ = false;
    dataSet->BeforeScroll = std::move(savedBeforeScroll_);
    dataSet->AfterScroll = std::move(savedAfterScroll_);
    savedBeforeScroll_ = nullptr;
    savedAfterScroll_ = nullptr;
    try {
        dataSet->EnableControls();
    } catch (...) {
        Report(std::current_exception());
    }
    if (TDataSource* source = link_->DataSource()) {
        // Put back only after EnableControls, so this source's own handler does not hear what
        // EnableControls announces.
        source->OnDataChange = std::move(savedDataChange_);
    }
    savedDataChange_ = nullptr;
    auto& reads = SilentReads();
    auto it = reads.find(dataSet);
    // The count drops last, so the links of every grid on the dataset still ignore whatever
    // EnableControls announced.
    if (it != reads.end() && --it->second == 0) reads.erase(it);
}

bool TDataSetTableModel::PositionForRead(int row) {
    try {
        // SilentGoto is not restored here on failure; RestorePosition or EndRead does that.
        return SilentGoto(row);
    } catch (...) {
        Report(std::current_exception());
        return false;
    }
}

void TDataSetTableModel::RestorePosition() {
    // Inside a batch this does nothing; the outermost EndRead restores.
    if (batchDepth_ == 0) SilentRestore();
}

void TDataSetTableModel::BeginRead() {
    ++batchDepth_;
}

void TDataSetTableModel::EndRead() {
    // An EndRead without a matching BeginRead, at depth 0, is ignored.
    if (batchDepth_ > 0 && --batchDepth_ == 0) SilentRestore();
}

// Reads whatever record the dataset stands on: one text per column, empty for a column without a
// field.
std::vector<QString> TDataSetTableModel::ReadCurrentTexts() const {
    std::vector<QString> texts;
    texts.reserve(fields_.size());
    for (TField* field : fields_) {
        texts.push_back(field != nullptr ? ScreenText(*field) : QString());
    }
    return texts;
}

const std::vector<QString>* TDataSetTableModel::RowTexts(int row) const {
    auto found = cache_.find(row);
    if (found != cache_.end()) return &found->second;
    TDataSet* dataSet = ActiveDataSet();
    if (dataSet == nullptr || row < 0 || row >= rows_) return nullptr;
    try {
        if (row == currentRow_ && Blocked(*dataSet)) {
            // The record being edited: shown, not kept.
            static thread_local std::vector<QString> editing;
            editing = ReadCurrentTexts();
            return &editing;
        }
        if (!SilentGoto(row)) {
            // Nothing is cached on failure, so the row is tried again the next time it is asked
            // for.
            if (batchDepth_ == 0) SilentRestore();
            return nullptr;
        }
        std::vector<QString> texts = ReadCurrentTexts();
        if (batchDepth_ == 0) SilentRestore();
        // A screenful or two is all a view needs; a long scroll starts afresh.
        if (cache_.size() > 2048) cache_.clear();
        return &(cache_[row] = std::move(texts));
    } catch (...) {
        if (batchDepth_ == 0) SilentRestore();
        Report(std::current_exception());
        return nullptr;
    }
}

void TDataSetTableModel::Report(std::exception_ptr failure) const {
    if (reported_) return;
    // reported_ is cleared only by LinkDataSetChanged and Reset, which limits reports to one per
    // change.
    reported_ = true;
    // Not from inside a paint or a notification: once the event loop runs.
    QTimer::singleShot(0, [failure] { ShowCurrentFailure(failure); });
}

// --- The Qt model ---------------------------------------------------------------------------

int TDataSetTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has children.
    return parent.isValid() ? 0 : rows_;
}

int TDataSetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ ||
        index.column() >= static_cast<int>(columns_.size())) {
        return {};
    }
    const TGridColumn& column = columns_[static_cast<size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole: {
            // Display texts come from RowTexts, which may silently move the dataset on a cache
            // miss; a missing or short row shows an empty cell.
            const std::vector<QString>* texts = RowTexts(index.row());
            if (texts == nullptr || static_cast<size_t>(index.column()) >= texts->size()) {
                return QString();
            }
            return (*texts)[static_cast<size_t>(index.column())];
        }
        case Qt::TextAlignmentRole: {
            // The column's own alignment comes first, then the field's, and left when the column
            // has no field.
            if (column.alignment) return QVariant::fromValue(*column.alignment);
            const TField* field = ColumnField(index.column());
            return QVariant::fromValue(field != nullptr ? FieldAlignment(*field)
                                                        : Qt::AlignLeft | Qt::AlignVCenter);
        }
        case Qt::FontRole:
            if (column.font) return *column.font;
            return {};
        case Qt::ForegroundRole:
            if (column.textColor) return *column.textColor;
            return {};
        default:
            return {};
    }
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < rows_) {
            // Only the current row's header shows a marker character; every other row's is empty.
            return section == currentRow_ ? QStringLiteral("\u25B6") : QString();
        }
        return {};
    }
    if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
    const TGridColumn& column = columns_[static_cast<size_t>(section)];
    switch (role) {
        case Qt::DisplayRole: {
            // The title shown is the first of these: the shown title, the declared title, the
            // field's DisplayLabel, the field name.
            if (const auto shown = shownTitles_.find(section); shown != shownTitles_.end())
                return shown->second;
            if (!column.title.isEmpty()) return column.title;
            if (const TField* field = ColumnField(section)) return ToQString(field->DisplayLabel());
            return ToQString(column.fieldName);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column.titleAlignment);
        case Qt::FontRole:
            if (column.titleFont) return *column.titleFont;
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Cells are never editable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
