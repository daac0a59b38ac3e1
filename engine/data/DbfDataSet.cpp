// TDbfDataSet: properties, opening and closing, field definitions and values.

#include "engine/data/DbfDataSet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/index/CdxFile.h"
#include "engine/index/CdxTag.h"
#include "engine/data/DataSource.h"
#include "engine/text/DbfDate.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/text/DbfNumber.h"
#include "engine/text/DbfText.h"
#include "engine/base/Exception.h"
#include "engine/text/FileNameCase.h"
#include "engine/base/MessageFormat.h"
#include "engine/data/TableHandler.h"
#include "engine/text/TextCase.h"

namespace fs = std::filesystem;

namespace {

// Returns the folder of the running program, read through /proc/self/exe; if that link cannot be
// read, it falls back to the current directory.
std::string ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec).string() : exe.parent_path().string();
}

// For example, "sales" has no extension and "sales.dbf" has one.
bool HasExtension(const std::string& name) {
    return fs::path(name).has_extension();
}

}  // namespace

// The master link's callbacks capture this object; the destructor clears them after closing the
// table.
TDbfDataSet::TDbfDataSet() : masterLink_(*this) {
    masterLink_.OnMasterChange = [this] { MasterChanged(); };
    masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

TDbfDataSet::~TDbfDataSet() {
    CloseOnDestroy();
    masterLink_.OnMasterChange = nullptr;
    masterLink_.OnMasterDisable = nullptr;
}

// --- Properties -----------------------------------------------------------------

void TDbfDataSet::SetTableName(const std::string& value) {
    CheckInactive();
    if (value == tableName_) return;
    tableName_ = value;
    // A different table name drops the list of index files, while setting the same name again
    // keeps it.
    indexFiles_.clear();
}

void TDbfDataSet::SetDatabaseName(const std::string& value) {
    CheckInactive();
    std::string folder = value;
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    databaseName_ = folder;
}

std::string TDbfDataSet::TableFolder() const {
    if (databaseName_.empty()) return std::string();
    // The name "Default Directory", as matched by SameText, means the folder of the running
    // program.
    if (SameText(databaseName_, "Default Directory")) return ProgramFolder();
    return databaseName_;
}

std::string TDbfDataSet::TableFileName() const {
    std::string name = tableName_;
    // For example, table "sales" in folder "/data" becomes "/data/sales.DBF" before TableFilePath
    // is applied.
    if (!HasExtension(name)) name += ".DBF";
    const std::string folder = TableFolder();
    const fs::path path = folder.empty() ? fs::path(name) : fs::path(folder) / name;
    return TableFilePath(path.string());
}

std::string TDbfDataSet::IndexFilePath(const std::string& name) const {
    std::string file = name;
    // The default extension is ".ndx", and relative names are taken from the table's folder. For
    // example, "orders" next to "/data/sales.DBF" becomes "/data/orders.ndx", which is then
    // normalized and passed through ResolveFileName.
    if (!HasExtension(file)) file += ".ndx";
    fs::path path(file);
    if (path.is_relative()) path = fs::path(TableFileName()).parent_path() / path;
    return ResolveFileName(path.lexically_normal()).string();
}

// While the dataset is closed the list is only stored. While it is open, every index file is
// closed and the new list is opened, then the master range is reapplied and the cursor goes to the
// first record.
void TDbfDataSet::SetIndexFiles(const std::vector<std::string>& files) {
    if (!Active()) {
        indexFiles_ = files;
        return;
    }
    BeginOperation();
    indexFiles_ = files;
    handler_->CloseIndexFiles();
    ReopenIndexFiles();
    ApplyMasterRange();
    First();
}

void TDbfDataSet::ReopenIndexFiles() {
    OpenIndexFiles();
    // The active tag may have gone with its file.
    try {
        handler_->SelectTag(indexName_);
    } catch (const EDbfError&) {
        // Clearing the name keeps later calls such as SelectIndexName from asking for a tag that
        // no longer exists.
        indexName_.clear();
    }
}

void TDbfDataSet::SetIndexName(const std::string& value) {
    if (!Active()) {
        indexName_ = value;
        return;
    }
    BeginOperation();
    // The current position is noted before the tag changes the order.
    const bool hadRecord = !IsEmpty() && handler_->OnRecord();
    const int recNo = handler_->RecNo();
    handler_->SelectTag(value);
    indexName_ = value;
    ApplyMasterRange();
    if (hadRecord) {
        handler_->GoTo(recNo);
        // The old record stays current only if it is still visible in the new order and range;
        // otherwise the cursor goes to the first record.
        if (handler_->IsVisibleInOrder(recNo, handler_->File().Record())) {
            ShowRecord(recNo, false);
            return;
        }
    }
    First();
}

void TDbfDataSet::SetReadOnly(bool value) {
    CheckInactive();
    readOnly_ = value;
}

void TDbfDataSet::SetExclusive(bool value) {
    CheckInactive();
    exclusive_ = value;
}

void TDbfDataSet::SetAutoFlush(bool value) {
    // On an open table, BeginOperation settles pending edits before the handler's flush mode
    // changes.
    if (Active()) {
        BeginOperation();
        handler_->SetAutoFlush(value);
    }
    autoFlush_ = value;
}

void TDbfDataSet::SetTranslateASCII(bool value) {
    if (!Active()) {
        translateASCII_ = value;
        return;
    }
    BeginOperation();
    translateASCII_ = value;
    handler_->SetTranslateASCII(value);
    // Filter literals are stored text: compile them for the new code page.
    if (!filter_.empty() && Filtered()) CompileFilter();
    // Refresh re-reads the current record so its text shows in the new code page.
    Refresh();
}

void TDbfDataSet::SetUseDeleted(bool value) {
    if (!Active()) {
        useDeleted_ = value;
        return;
    }
    BeginOperation();
    useDeleted_ = value;
    handler_->SetUseDeleted(value);
    First();
}

void TDbfDataSet::SetEncryptionKey(const std::string& value) {
    CheckInactive();
    encryptionKey_ = value;
}

void TDbfDataSet::SetLockProtocol(TLockProtocol value) {
    CheckInactive();
    lockProtocol_ = value;
}

void TDbfDataSet::SetLargeIntegerAs(TIntFields value) {
    CheckInactive();
    largeIntegerAs_ = value;
}

void TDbfDataSet::SetUserID(int32_t value) {
    userId_ = value;
    // Unlike most settings here, this one also applies at once to an open file.
    if (handler_) handler_->File().userId = value;
}

TDataSource* TDbfDataSet::MasterSource() const {
    return masterLink_.DataSource();
}

void TDbfDataSet::SetMasterSource(TDataSource* source) {
    if (source == masterLink_.DataSource()) return;
    // Refuses this dataset as its own master, and any chain of masters that leads back to it.
    if (source != nullptr && (source->DataSet() == this || source->IsLinkedTo(this))) {
        throw EDatabaseError("Circular datalinks are not allowed");
    }
    if (Active()) BeginOperation();
    masterLink_.SetDataSource(source);
    // Removing the master from an open dataset runs MasterDisabled at once; a new source acts
    // through the master link's callbacks.
    if (Active() && source == nullptr) MasterDisabled();
}

const std::string& TDbfDataSet::MasterFields() const {
    return masterLink_.FieldNames();
}

void TDbfDataSet::SetMasterFields(const std::string& value) {
    masterLink_.SetFieldNames(value);
}

TDataSource* TDbfDataSet::GetDataSource() const {
    return masterLink_.DataSource();
}

bool TDbfDataSet::CanModify() const {
    return !readOnly_;
}

TExpUserLink& TDbfDataSet::ExpressionLink() {
    CheckActive();
    return handler_->Link();
}

// --- Busy states and common checks -------------------------------------------------

void TDbfDataSet::CheckNotBusy() const {
    switch (busy_) {
        case TDbfBusy::BuildingIndex:
            throw EDatabaseError("Table is busy building an index");
        case TDbfBusy::Copying:
            throw EDatabaseError("Table is busy copying");
        case TDbfBusy::None:
            break;
    }
}

// Every change to an open table passes through here: the dataset must be active and not busy, and
// any edit is posted or cancelled first.
void TDbfDataSet::BeginOperation() {
    CheckActive();
    CheckNotBusy();
    CheckBrowseMode();
}

std::string TDbfDataSet::ToStored(const std::string& text) const {
    return Utf8ToStored(text, translateASCII_);
}

// --- Opening and closing ---------------------------------------------------------------

void TDbfDataSet::InternalOpen() {
    CheckNotBusy();
    if (tableName_.empty()) throw EDatabaseError("Table name missing");
    const std::string path = TableFileName();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        throw EDatabaseError(FormatMessage("Cannot find file %s", path.c_str()));
    }
    TTableHandler::TOptions options;
    options.shared = !exclusive_;
    options.readWrite = !readOnly_;
    options.encryptionKey = encryptionKey_;
    options.protocol = lockProtocol_;
    options.translateASCII = translateASCII_;
    options.autoFlush = autoFlush_;
    options.userId = userId_;
    // Open options come from properties that can only be set while the dataset is closed.
    handler_ = std::make_unique<TTableHandler>(path, options);
    // If anything fails after the file opens, the handler is released so the dataset stays closed.
    try {
        handler_->SetUseDeleted(useDeleted_);
        if (Filtered() && !filter_.empty()) {
            CompileFilter();
            handler_->SetFilterActive(true);
        }
        OpenIndexFiles();
        SelectIndexName();
        // Without a tag the link fails when the master moves, not here.
        if (masterLink_.Active() && handler_->ActiveTag()) ApplyMasterRange();
        // The key buffer is one byte longer than a record and starts as blanks; set-key state
        // reads and writes fields here instead of in the table's record.
        keyBuffer_.assign(static_cast<size_t>(handler_->File().RecordLength()) + 1, ' ');
    } catch (...) {
        handler_.reset();
        throw;
    }
}

// Each listed file must exist and must not already be open. Paths are compared with
// fs::equivalent, so different spellings of the same file count as already open. Any open error
// becomes "Error getting" with the path.
void TDbfDataSet::OpenIndexFiles() {
    for (const std::string& name : indexFiles_) {
        const std::string path = IndexFilePath(name);
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            throw EDatabaseError(FormatMessage("Cannot find file %s", path.c_str()));
        }
        bool open = false;
        for (int i = 0; i < handler_->Indexes().FileCount() && !open; ++i) {
            std::error_code ec1;
            open = fs::equivalent(handler_->Indexes().File(i).FileName(), path, ec1);
        }
        if (open) throw EDatabaseError(FormatMessage("Index file %s already open", path.c_str()));
        try {
            handler_->OpenIndexFile(path);
        } catch (const std::exception&) {
            throw EDatabaseError(FormatMessage("Error getting %s", path.c_str()));
        }
    }
}

void TDbfDataSet::SelectIndexName() {
    try {
        handler_->SelectTag(indexName_);
    } catch (const EDbfError& e) {
        // Tag errors are raised again as EDatabaseError with the same message.
        throw EDatabaseError(e.what());
    }
}

void TDbfDataSet::InternalInitFieldDefs(std::vector<TFieldDef>& defs) {
    const TDbfRecordFile& file = handler_->File();
    // types_ holds one entry per table field, in file order, and ReadValue and WriteValue pick
    // their conversion from it.
    types_.clear();
    for (const TDbfField& field : file.Fields()) {
        TFieldDef def;
        // Field names are stored in the table's code page, like its text.
        def.name = StoredToUtf8(field.name, translateASCII_);
        switch (field.type) {
            case 'C':
                def.dataType = ftString;
                def.size = field.width;
                break;
            case 'N':
            case 'F':
                // Numbers with decimals map to float; otherwise width 1–4 maps to smallint, 5–9 to
                // integer, and 10 or more follows largeIntegerAs_. For example, N(12,0) gives
                // ftLargeint under asLargeInt, ftFloat under asFloat, and ftInteger otherwise.
                if (field.decimals > 0) {
                    def.dataType = ftFloat;
                } else if (field.width < 5) {
                    def.dataType = ftSmallint;
                } else if (field.width < 10) {
                    def.dataType = ftInteger;
                } else {
                    def.dataType = largeIntegerAs_ == asLargeInt ? ftLargeint
                                   : largeIntegerAs_ == asFloat  ? ftFloat
                                                                 : ftInteger;
                }
                break;
            case 'I':
                def.dataType = ftInteger;
                break;
            case 'L':
                def.dataType = ftBoolean;
                break;
            case 'D':
                def.dataType = ftDate;
                break;
            case 'T':
                def.dataType = ftDateTime;
                break;
            case 'Y':
                def.dataType = ftCurrency;
                break;
            case 'M':
                def.dataType = ftMemo;
                break;
            case 'B':
                // Visual FoxPro's B is a double; dBase's a block of binary data.
                def.dataType = field.binary ? ftFloat : ftBlob;
                break;
            case 'G':
                def.dataType = ftBlob;
                break;
            default:
                def.dataType = ftUnknown;
                break;
        }
        types_.push_back(def.dataType);
        defs.push_back(std::move(def));
    }
}

void TDbfDataSet::InternalClose() {
    handler_.reset();
    types_.clear();
    keyBuffer_.clear();
    recordLocked_ = false;
}

// --- Field values -------------------------------------------------------------------------

TFieldValue TDbfDataSet::ReadValue(int index, const char* record) const {
    TDbfRecordFile& file = handler_->File();
    const TDbfField& field = file.Field(index);
    TDbfRecordView view(file, const_cast<char*>(record));
    // Visual FoxPro tables flag null values apart from the field's bytes.
    if (field.nullBit >= 0 && file.FieldIsNull(index, record)) return TFieldValue();
    // The conversion follows the mapped type in types_, not the raw field letter.
    switch (types_[static_cast<size_t>(index)]) {
        case ftString: {
            const std::string_view raw = TrimTrailingBlanks(view.GetRaw(index));
            // An all-blank string reads as null.
            if (raw.empty()) return TFieldValue();
            return TFieldValue(StoredToUtf8(raw, translateASCII_));
        }
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
            // Ties to even, as the platform's rounding does.
            return TFieldValue(static_cast<int64_t>(std::nearbyint(view.GetNumber(index))));
        case ftFloat:
        case ftCurrency:
            return TFieldValue(view.GetNumber(index));
        case ftBoolean:
            return TFieldValue(view.GetLogical(index));
        case ftDate: {
            const std::string_view raw = TrimBlanks(view.GetRaw(index));
            // Blank or all-zero dates read as null.
            if (raw.empty() || raw == "00000000") return TFieldValue();
            int32_t julian = 0;
            // Eight digits are parsed as a DTOS string; any other layout goes through GetDate, and
            // a parse error or a zero day reads as null.
            if (raw.size() == 8 && raw.find_first_not_of("0123456789") == std::string_view::npos) {
                if (!TDbfDate::FromDtos(raw, julian)) return TFieldValue();
            } else {
                try {
                    julian = view.GetDate(index);
                } catch (const EDbfError&) {
                    return TFieldValue();
                }
                if (julian == 0) return TFieldValue();
            }
            // Dates come back as days counted from kDateTimeZero, and times add ms / 86400000, so
            // 43200000 ms adds 0.5.
            return TFieldValue::DateTime(static_cast<double>(julian - TDbfDate::kDateTimeZero));
        }
        case ftDateTime: {
            int32_t julian = 0;
            int32_t ms = 0;
            GetFieldDateTime(field, record, julian, ms);
            // A zero day with zero milliseconds reads as null.
            if (julian == 0 && ms == 0) return TFieldValue();
            return TFieldValue::DateTime(static_cast<double>(julian - TDbfDate::kDateTimeZero) +
                                         ms / 86400000.0);
        }
        case ftMemo: {
            // A memo block number of 0 means no memo was stored, so the field reads as null.
            if (view.GetMemoBlock(index) == 0) return TFieldValue();
            return TFieldValue(StoredToUtf8(view.GetMemo(index), translateASCII_));
        }
        case ftBlob: {
            if (view.GetMemoBlock(index) == 0) return TFieldValue();
            return TFieldValue(view.GetMemo(index));
        }
        case ftUnknown:
            break;
    }
    return TFieldValue();
}

TFieldValue TDbfDataSet::GetFieldData(const TField& field) const {
    if (!handler_) return TFieldValue();
    const int index = field.FieldNo() - 1;
    // In set-key state values come from the key buffer; otherwise they come from the table's
    // current record.
    const char* record = RecordState() == dsSetKey ? keyBuffer_.data() : handler_->File().Record();
    return ReadValue(index, record);
}

void TDbfDataSet::WriteValue(int index, char* record, const TFieldValue& value) {
    TDbfRecordFile& file = handler_->File();
    const TDbfField& field = file.Field(index);
    // Puts into the current record mark the record layer's change flags.
    const bool current = record == file.Record();
    TDbfRecordView scratch(file, record);
    TDbfRecordView& view = current ? file.Current() : scratch;
    switch (types_[static_cast<size_t>(index)]) {
        case ftString:
            // A null string is written as empty text.
            view.PutFormatted(index, value.IsNull() ? std::string() : ToStored(value.Text()));
            break;
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftFloat:
        case ftCurrency:
            // Null numbers are written as 0; nullable fields are then flagged through PutNull
            // below.
            view.PutNumber(index, value.IsNull() ? 0.0 : value.Number());
            break;
        case ftBoolean:
            if (value.IsNull()) {
                // A null logical is stored as a single blank.
                view.PutRaw(index, " ");
            } else {
                view.PutLogical(index, value.Boolean());
            }
            break;
        case ftDate: {
            int32_t julian = 0;
            if (!value.IsNull()) {
                // floor drops the time of day, so 10.75 becomes day 10.
                julian = static_cast<int32_t>(std::floor(value.Number())) + TDbfDate::kDateTimeZero;
            }
            view.PutDate(index, julian);
            break;
        }
        case ftDateTime: {
            int32_t julian = 0;
            int32_t ms = 0;
            if (!value.IsNull()) {
                const double days = std::floor(value.Number());
                julian = static_cast<int32_t>(days) + TDbfDate::kDateTimeZero;
                // Milliseconds are rounded, so a fraction very close to 1 can round to 86400000,
                // which rolls over to the next day with 0 ms.
                ms = static_cast<int32_t>(std::llround((value.Number() - days) * 86400000.0));
                if (ms >= 86400000) {
                    ++julian;
                    ms -= 86400000;
                }
            }
            view.PutDateTime(index, julian, ms);
            break;
        }
        case ftMemo:
            view.PutMemo(index, value.IsNull() ? std::string() : ToStored(value.Text()));
            break;
        case ftBlob:
            view.PutMemo(index, value.IsNull() ? std::string() : value.Text());
            break;
        case ftUnknown:
            (void)field;
            break;
    }
    // A nullable field holds null exactly when null is written into it.
    if (field.nullBit >= 0) view.PutNull(index, value.IsNull());
}

void TDbfDataSet::SetFieldData(const TField& field, const TFieldValue& value) {
    CheckNotBusy();
    const int index = field.FieldNo() - 1;
    // In set-key state only fields used by the active tag may be written, and only into the key
    // buffer; without an active tag every field is refused.
    if (State() == dsSetKey) {
        TCdxTag* tag = handler_->ActiveTag();
        const std::vector<int> none;
        const std::vector<int>& used = tag ? handler_->TagFields(*tag) : none;
        if (std::find(used.begin(), used.end(), index) == used.end()) {
            throw EDatabaseError(FormatMessage("Field '%s' is not indexed and cannot be modified",
                                               field.DisplayName().c_str()));
        }
        WriteValue(index, keyBuffer_.data(), value);
        return;
    }
    // Outside set-key state, values go into the table's current record.
    WriteValue(index, handler_->File().Record(), value);
}
