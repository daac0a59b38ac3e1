#pragma once
// A table model over a dataset: one row per visible record in the dataset's
// current order, one column per grid column. It follows the dataset through a
// data link (opening, closing, posts, moves, layout changes) without polling,
// and reads only the rows the view asks for: to read a row it stands the
// dataset on that record, reads the column texts and later puts the dataset
// back on the record it stood on. These reading moves are silent: no scroll
// events of the dataset fire, nor its data source's OnDataChange (other data
// sources of the dataset hear one change when the dataset is back), and the
// data links of every grid model on the dataset ignore them. Calculated
// fields are computed for each row read. Rows are never read while the
// dataset edits or inserts or while its controls are disabled (only the
// current row is shown then), nor while its owner says the dataset stands in
// the middle of an operation (Busy: a box shown from inside a dataset event);
// a dialog over the window does not stop them.
//
// No failure ever leaves the model: a failed read shows an empty cell, and the
// first failure since the last change of the dataset is reported in the
// standard error box once control is back in the event loop.

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <string>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/data/DataSet.h"
#include "ui/grid/GridColumn.h"

class TDataSource;
class TField;

// A field's display text as the grids show it: sums and prices with the
// decimal comma and grouped thousands, anything else as the field gives it.
QString ScreenText(const TField& field);

class TDataSetTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TDataSetTableModel(QObject* parent = nullptr);
    ~TDataSetTableModel() override;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const;
    // The data source's dataset when the link is active, else nullptr.
    TDataSet* ActiveDataSet() const;

    // Declared columns; an empty list shows every visible field of the dataset.
    void SetColumns(std::vector<TGridColumn> columns);
    bool HasDeclaredColumns() const { return !declared_.empty(); }
    // The columns shown: the declared ones, or one per visible field.
    const std::vector<TGridColumn>& Columns() const { return columns_; }
    // The title a declared column shows instead of its own (its lines in a
    // narrow column); empty for its own.
    void SetShownTitle(int column, const QString& text);
    // The field a column shows; nullptr when the dataset is closed or the
    // column's field is missing.
    TField* ColumnField(int column) const;
    // The first column whose field name equals the trimmed name ignoring
    // case; -1 when there is none.
    int FindColumn(const std::string& fieldName) const;

    // The row of the dataset's current record; -1 when there is none.
    int CurrentRow() const { return currentRow_; }
    // Moves the dataset to the row as a user's move does (with its scroll
    // events, which may refuse it by raising): one record forward or back
    // goes through Next/Prior, a longer move jumps.
    void MoveToRow(int row);

    // Stands the dataset on the row for reading silently (for the cell
    // parameter hook while a cell is drawn); false when it cannot (no such
    // row, the dataset edits or its controls are disabled, a failure). Inside
    // a read batch the dataset is put back when the outermost batch ends,
    // otherwise at once by RestorePosition().
    bool PositionForRead(int row);
    void RestorePosition();

    // Reads of rows between BeginRead and EndRead (nesting) put the dataset
    // back once at the end: a view paints inside one batch.
    void BeginRead();
    void EndRead();
    // Asked before a row other than the current one is read: true while the
    // dataset stands in the middle of an operation (a box shown from one of
    // its events), and the rows wait. None: never.
    std::function<bool()> Busy;
    // True (once) when rows were left unread because the dataset was busy:
    // the view paints again later.
    bool TakeDeferred();

    // Forgets the rows read and reads the row count again.
    void Refresh();
    // Reports a failure in the error box once control is back in the event
    // loop; only the first since the dataset last changed.
    void Report(std::exception_ptr failure) const;
    // True while the model changes its rows or resets: a view's current
    // index moving meanwhile is no move of the user's.
    bool Notifying() const { return notifying_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The dataset's cursor may stand on another row, or on another record
    // (recordChanged); also sent after every change of the rows, so that a
    // view can put its current index right. row is -1 without a current
    // record.
    void cursorMoved(int row, bool recordChanged);
    // The dataset was opened, closed or its fields changed.
    void layoutReset();

private:
    class TLink;
    friend class TLink;

    // Notifications from the link.
    void LinkActiveChanged();
    void LinkDataSetChanged();
    void LinkScrolled();
    void LinkRecordChanged();

    void Reset();
    void BuildColumns();
    int ReadRowCount() const;
    struct TCurrentChange {
        int oldRow;
        bool recordChanged;
    };
    // Notes the dataset's current row and record; then tells the view.
    TCurrentChange ReadCurrent();
    void AnnounceCurrent(const TCurrentChange& change, bool force);
    void UpdateCurrent(bool force);
    // The texts of a row, read when not cached; nullptr when unreadable.
    const std::vector<QString>* RowTexts(int row) const;
    std::vector<QString> ReadCurrentTexts() const;
    bool SilentGoto(int row) const;
    void SilentRestore() const;
    bool Reading() const;
    // The dataset edits, or someone else disabled its controls: no moves.
    bool Blocked(const TDataSet& dataSet) const;

    std::unique_ptr<TLink> link_;
    std::vector<TGridColumn> declared_;
    std::vector<TGridColumn> columns_;
    std::map<int, QString> shownTitles_;
    std::vector<TField*> fields_;
    int rows_ = 0;
    int currentRow_ = -1;
    TBookmark currentBookmark_;

    // Rows read since the last change, by row.
    mutable std::unordered_map<int, std::vector<QString>> cache_;
    // Read batch and silent positioning.
    mutable int batchDepth_ = 0;
    mutable bool moved_ = false;
    mutable TBookmark savedBookmark_;
    mutable TDataSet::TDataSetNotifyEvent savedBeforeScroll_;
    mutable TDataSet::TDataSetNotifyEvent savedAfterScroll_;
    mutable std::function<void(TDataSource&, TField*)> savedDataChange_;
    mutable TDataSet* movedDataSet_ = nullptr;
    mutable bool reported_ = false;
    mutable bool deferred_ = false;
    bool notifying_ = false;
};
