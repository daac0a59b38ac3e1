#pragma once
// TDbfDataSet: the dataset cursor over one DBF table, through which the whole
// program works with tables. It is a TDataSet, so data sources,
// data links, fields, calculated fields and the framework's states and
// events work as for any cursor; underneath, a TTableHandler owns the table
// file, its memo and index files, the active tag, the key range and the
// filter.
//
// Text crosses this boundary as UTF-8: string and memo values, filter texts,
// search keys, range bounds and Locate values are converted to the table's
// stored bytes (Windows-1251, then OEM 866 when TranslateASCII) and back.
//
// Messages. The dataset's own failures are EDatabaseError with fixed English
// texts ("Table name missing", "Cannot find file %s", "Record is locked by
// another user", "Filter expression must return boolean result", ...); the
// record, memo, index and expression layers' errors pass through with their
// own classes. A failed open leaves the dataset closed with everything it
// opened released; a failed Post leaves the edit or insert state.
//
// Grids (a Qt table model). Rows are the visible records in the current
// order. VisibleRowCount() and GotoRow(k) position on the k-th row in
// O(1) after one O(n) pass that builds the row list (a chunked scan in
// physical order, a leaf walk plus one chunked scan for the deletion flags
// in tag order); the list survives posts that change neither the visibility
// nor the active tag's key of the record (typing quantities into the grid),
// and is rebuilt after other changes. CurrentRow() is the row of the current
// record. Rows do not honour OnFilterRecord: a model over a dataset with an
// OnFilterRecord handler must step with Next instead. Data links are told
// of every change and move, so a model follows without polling.
//
// Single-threaded, like the framework.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/DataSet.h"
#include "engine/file/LockProtocol.h"
#include "engine/data/MasterDataLink.h"

class TCdxTag;
class TDataSource;
class TExpUserLink;
class TTableHandler;

// How N fields without decimals and 10 or more digits are exposed.
enum TIntFields { asInteger, asLargeInt, asFloat };

// Filter options (a bit set).
enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

// Locate and Lookup options (a bit set).
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// Progress of PackTable: one Start with the record total, one Progress per
// record, one End.
enum class TDbfStatus { Start, Progress, End };

// What the table is busy with; other operations are refused meanwhile
// ("Table is busy building an index", "Table is busy copying"). Only
// AddIndexTag sets a state so far; Copying is there for a copy operation.
enum class TDbfBusy { None, BuildingIndex, Copying };

class TDbfDataSet : public TDataSet {
public:
    using TStatusEvent = std::function<void(TDbfDataSet&, TDbfStatus, int done, int total)>;

    TDbfDataSet();
    ~TDbfDataSet() override;

    // --- Properties --------------------------------------------------------------
    // File name of the table; ".DBF" is added when it has no extension.
    // Only while closed; changing it clears IndexFiles.
    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& value);
    // Folder of the table: "Default Directory" (any case) is the program's
    // own folder, empty the current folder; a trailing "\" or "/" is
    // removed. Only while closed.
    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& value);
    // The folder DatabaseName stands for, and the table's full path as
    // opened (".DBF" added, matched ignoring case).
    std::string TableFolder() const;
    std::string TableFileName() const;

    // Index files opened with the table; relative names lie in the table's
    // folder, ".ndx" is assumed without extension. On an open dataset the
    // index files are closed and the new list is opened.
    const std::vector<std::string>& IndexFiles() const { return indexFiles_; }
    void SetIndexFiles(const std::vector<std::string>& files);
    // The active tag; empty for physical order. On an open dataset the
    // current record stays when it is visible in the new order, else the
    // cursor goes to the first record.
    const std::string& IndexName() const { return indexName_; }
    void SetIndexName(const std::string& value);

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);  // only while closed
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool value);  // only while closed
    bool AutoFlush() const { return autoFlush_; }
    void SetAutoFlush(bool value);
    bool TranslateASCII() const { return translateASCII_; }
    void SetTranslateASCII(bool value);
    bool UseDeleted() const { return useDeleted_; }
    void SetUseDeleted(bool value);
    bool ExactCount() const { return exactCount_; }
    void SetExactCount(bool value) { exactCount_ = value; }
    const std::string& EncryptionKey() const { return encryptionKey_; }
    void SetEncryptionKey(const std::string& value);  // only while closed
    TLockProtocol LockProtocol() const { return lockProtocol_; }
    void SetLockProtocol(TLockProtocol value);  // only while closed
    TIntFields LargeIntegerAs() const { return largeIntegerAs_; }
    void SetLargeIntegerAs(TIntFields value);  // only while closed
    int32_t UserID() const { return userId_; }
    void SetUserID(int32_t value);

    // Master/detail: the detail shows the records whose active tag key
    // begins with the master's MasterFields (";"-separated) values.
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);  // "Circular datalinks are not allowed"
    const std::string& MasterFields() const;
    void SetMasterFields(const std::string& value);

    // Record filter in the expression language (UTF-8 text). The text is
    // converted to the stored code page whenever it is compiled, also at
    // Open: the API takes UTF-8 only, so there is no untranslated form to
    // keep. Compiled when Filtered is on; the bitmap
    // of the last compiled filter survives Filtered off and on.
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& value);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions value);
    void SetFiltered(bool value) override;

    // --- Operations ------------------------------------------------------------
    // Each first leaves edit mode the framework's way and needs an open
    // dataset. Searches and bounds are UTF-8 text.
    bool SeekKey(const std::string& key, bool exact, bool nearPos);
    // Range on the active tag, then First; two empty texts remove it.
    void SetKeyRange(const std::string& low, const std::string& high);
    void AddIndexTag(const std::string& file, const std::string& tag, bool descending,
                     bool duplicates, const std::string& forExpression,
                     const std::string& keyExpression);
    void PackTable();
    void ZapTable();
    void FlushTable();
    // Clears the deletion mark of the current record ("Cannot recall the record").
    void Recall();
    // Whether the current record is marked deleted.
    bool IsDeleted() const;

    // Fields by name separated by ";", one value per field.
    bool Locate(const std::string& keyFields, const std::vector<TFieldValue>& values,
                TLocateOptions options = 0);
    // The values of resultFields of the record Locate would find, without
    // moving; empty when there is none.
    std::vector<TFieldValue> Lookup(const std::string& keyFields,
                                    const std::vector<TFieldValue>& values,
                                    const std::string& resultFields, TLocateOptions options = 0);

    // Set-key state: write the active tag's fields, then GotoKey searches
    // the key they make (exact) and goes there when found.
    void SetKey();
    bool GotoKey();

    // --- Grids ------------------------------------------------------------------
    int VisibleRowCount();
    // Goes to row (0-based); false when there is no such row.
    bool GotoRow(int row);
    // Row of the current record; -1 when none or not visible.
    int CurrentRow();

    // Re-reads the header of a shared table; when another program changed
    // it, refreshes (filter bitmap, rows, current record) and returns true.
    bool CheckForChanges();

    TDbfBusy Busy() const { return busy_; }

    // The table's expression registry (price formulas, calculated fields):
    // handlers compiled against it read the current record. Open only.
    TExpUserLink& ExpressionLink();
    // The handler underneath; nullptr while closed.
    TTableHandler* Handler() const { return handler_.get(); }
    // The value a field holds in a record buffer of this table (as the
    // handler's record walks hand them out), read as the field reads it.
    TFieldValue ValueIn(const TField& field, const char* record) const {
        return ReadValue(field.FieldNo() - 1, record);
    }

    TStatusEvent OnStatus;

    TDataSource* GetDataSource() const override;
    bool CanModify() const override;

protected:
    void InternalOpen() override;
    void InternalInitFieldDefs(std::vector<TFieldDef>& defs) override;
    void InternalClose() override;
    bool InternalFirst() override;
    bool InternalLast() override;
    bool InternalNext() override;
    bool InternalPrior() override;
    TBookmark InternalGetBookmark() const override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    bool InternalBookmarkValid(const TBookmark& bookmark) const override;
    void InternalEdit() override;
    void InternalInsert(bool append) override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    bool InternalRefresh() override;
    int GetRecNo() const override;
    int GetRecordCount() const override;
    TFieldValue GetFieldData(const TField& field) const override;
    void SetFieldData(const TField& field, const TFieldValue& value) override;

private:
    // Marks the table busy for the time of an operation.
    class TBusyScope {
    public:
        TBusyScope(TDbfDataSet& dataSet, TDbfBusy state) : dataSet_(dataSet) {
            dataSet_.busy_ = state;
        }
        ~TBusyScope() { dataSet_.busy_ = TDbfBusy::None; }
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        TDbfDataSet& dataSet_;
    };

    void CheckNotBusy() const;
    // CheckActive, CheckNotBusy, CheckBrowseMode.
    void BeginOperation();
    std::string IndexFilePath(const std::string& name) const;
    void OpenIndexFiles();
    // OpenIndexFiles, keeping the active tag when it is still there.
    void ReopenIndexFiles();
    void SelectIndexName();
    void CompileFilter();
    bool FilterOn() const;
    void ApplyMasterRange();
    void MasterChanged();
    void MasterDisabled();
    // Goes to recNo the framework's way (BeforeScroll, AfterScroll, links).
    void ShowRecord(int recNo, bool onTagEntry);
    // Stored bytes of a UTF-8 text.
    std::string ToStored(const std::string& text) const;
    TFieldValue ReadValue(int index, const char* record) const;
    void WriteValue(int index, char* record, const TFieldValue& value);
    // Locate's search; the record number found or 0.
    int FindRecord(const std::string& keyFields, const std::vector<TFieldValue>& values,
                   TLocateOptions options);
    int ExactRecordCount() const;

    std::unique_ptr<TTableHandler> handler_;
    TMasterDataLink masterLink_;

    std::string tableName_;
    std::string databaseName_;
    std::vector<std::string> indexFiles_;
    std::string indexName_;
    bool readOnly_ = false;
    bool exclusive_ = false;
    bool autoFlush_ = false;
    bool translateASCII_ = true;
    bool useDeleted_ = false;
    bool exactCount_ = false;
    std::string encryptionKey_;
    TLockProtocol lockProtocol_ = TLockProtocol::Default;
    TIntFields largeIntegerAs_ = asInteger;
    int32_t userId_ = 0;
    std::string filter_;
    TFilterOptions filterOptions_ = 0;

    TDbfBusy busy_ = TDbfBusy::None;
    // Field types by table field index (ftUnknown: not visible).
    std::vector<TFieldType> types_;
    // The set-key buffer.
    std::vector<char> keyBuffer_;
    // Position before Insert, for Cancel.
    int insertFrom_ = 0;
    bool insertOnRecord_ = false;
    bool recordLocked_ = false;
    // GotoBookmark from a tag search: the tag already stands on the record.
    bool gotoOnTagEntry_ = false;
};
