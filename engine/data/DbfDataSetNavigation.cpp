// TDbfDataSet: navigation, bookmarks, counts, seeks, key ranges, master/detail
// links, Locate and Lookup, rows for grids.

#include <algorithm>
#include <charconv>

#include "engine/text/AnsiText.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxTag.h"
#include "engine/data/DataSource.h"
#include "engine/data/DbfDataSet.h"
#include "engine/text/DbfDate.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/text/DbfNumber.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "engine/text/OemTranslation.h"
#include "engine/data/TableHandler.h"

namespace {

// Reads a bookmark back as a decimal record number: false for an empty text, or when the number
// does not take up the whole text before the trailing zero bytes, so "12\0" gives 12 and "12a"
// fails.
bool ParseRecNo(const TBookmark& bookmark, int& recNo) {
    if (bookmark.empty()) return false;
    const char* end = bookmark.data() + bookmark.size();
    // A zero-terminated buffer may carry its terminator.
    while (end > bookmark.data() && end[-1] == '\0') --end;
    const auto result = std::from_chars(bookmark.data(), end, recNo);
    return result.ec == std::errc() && result.ptr == end;
}

std::string Trim(std::string_view text) {
    return std::string(TrimBlanks(text));
}

// Text of a value for the formatted-text put (numbers without the locale,
// dates as yyyymmdd, logicals T/F).
std::string ValueText(const TFieldValue& value) {
    // Null gives an empty text, and logicals give the single letters T and F.
    switch (value.kind()) {
        case TFieldValue::Kind::Null:
            return std::string();
        case TFieldValue::Kind::Boolean:
            return value.Boolean() ? "T" : "F";
        case TFieldValue::Kind::Integer:
            return std::to_string(value.Integer());
        case TFieldValue::Kind::Float: {
            char buffer[64];
            // std::to_chars without a precision writes the shortest text that reads back to the
            // same double, so 2.5 gives "2.5" in any locale.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.Number());
            return std::string(buffer, result.ptr);
        }
        case TFieldValue::Kind::DateTime:
            // The cast keeps whole days and drops the time of day; kDateTimeZero is added before
            // ToDtos formats the day as yyyymmdd.
            return TDbfDate::ToDtos(static_cast<int32_t>(value.Number()) + TDbfDate::kDateTimeZero);
        case TFieldValue::Kind::String:
            return value.Text();
    }
    return std::string();
}

}  // namespace

// --- Hooks -----------------------------------------------------------------------------

bool TDbfDataSet::InternalFirst() {
    // CheckNotBusy refuses navigation while AddIndexTag is building an index.
    CheckNotBusy();
    // Starting over is when another program's changes are taken in.
    handler_->CheckChangedByOthers();
    return handler_->First();
}

bool TDbfDataSet::InternalLast() {
    CheckNotBusy();
    handler_->CheckChangedByOthers();
    return handler_->Last();
}

bool TDbfDataSet::InternalNext() {
    CheckNotBusy();
    // Next and Prior only step; they do not look for changes made by other programs.
    return handler_->Next();
}

bool TDbfDataSet::InternalPrior() {
    CheckNotBusy();
    return handler_->Prior();
}

TBookmark TDbfDataSet::InternalGetBookmark() const {
    // The bookmark is the record number as decimal text, so record 42 gives "42", which ParseRecNo
    // reads back.
    return std::to_string(handler_->RecNo());
}

void TDbfDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
    CheckNotBusy();
    int recNo = 0;
    if (!ParseRecNo(bookmark, recNo)) {
        throw EDatabaseError("Bookmark is invalid for table " + tableName_);
    }
    TDbfRecordFile& file = handler_->File();
    // A number past the known count may be a record another program appended, so the header is
    // re-read before the number is refused.
    if (recNo > file.RecordCount()) file.RefreshHeader();
    if (recNo < 1 || recNo > file.RecordCount()) {
        throw EDatabaseError("Record request beyond range of table");
    }
    // ShowRecord sets this flag after a tag search has already placed the tag on the entry, so
    // GoToTagEntry is used instead of a plain GoTo.
    if (gotoOnTagEntry_) {
        handler_->GoToTagEntry(recNo);
    } else {
        handler_->GoTo(recNo);
    }
}

bool TDbfDataSet::InternalBookmarkValid(const TBookmark& bookmark) const {
    int recNo = 0;
    // A closed dataset has no handler, so no bookmark is valid then; unlike GotoBookmark, the
    // check uses the last known count without re-reading the header.
    if (!handler_ || !ParseRecNo(bookmark, recNo)) return false;
    return recNo >= 1 && recNo <= handler_->File().RecordCount();
}

bool TDbfDataSet::InternalRefresh() {
    CheckNotBusy();
    handler_->CheckChangedByOthers();
    // Without a current record there is nothing to refresh.
    if (!handler_->OnRecord()) return false;
    TDbfRecordFile& file = handler_->File();
    const int recNo = file.RecNo();
    // A number the file no longer holds counts as a failed refresh.
    if (recNo < 1 || recNo > file.RecordCount()) return false;
    // GoTo re-reads the record, and the result tells whether that fresh copy is still visible.
    handler_->GoTo(recNo);
    return handler_->IsVisible(recNo, file.Record());
}

int TDbfDataSet::GetRecNo() const {
    // -1 while closed.
    return handler_ ? handler_->RecNo() : -1;
}

int TDbfDataSet::GetRecordCount() const {
    CheckNotBusy();
    // With ExactCount the visible records are counted; otherwise the count comes from the freshly
    // read header, which does not take the filter or the range into account.
    if (exactCount_) return ExactRecordCount();
    TDbfRecordFile& file = handler_->File();
    file.RefreshHeader();
    return file.RecordCount();
}

int TDbfDataSet::ExactRecordCount() const {
    auto& self = const_cast<TDbfDataSet&>(*this);
    if (Filtered() && OnFilterRecord) {
        // Only stepping asks the event: go through the visible records and
        // come back.
        self.DisableControls();
        const TBookmark here = self.GetBookmark();
        int count = 0;
        try {
            for (self.First(); !self.Eof(); self.Next()) ++count;
            // An empty bookmark means there was no current record, so the cursor ends on the first
            // record.
            if (!here.empty()) {
                self.GotoBookmark(here);
            } else {
                self.First();
            }
        } catch (...) {
            self.EnableControls();
            throw;
        }
        self.EnableControls();
        return count;
    }
    handler_->CheckChangedByOthers();
    // Rows is the grid's row list, built in one pass and kept while changes leave it valid, so
    // repeated counts are cheap.
    return static_cast<int>(handler_->Rows().size());
}

// --- Showing a record found by a search ----------------------------------------------------

void TDbfDataSet::ShowRecord(int recNo, bool onTagEntry) {
    // InternalGotoBookmark reads this flag during GotoBookmark; it is cleared on both exits so
    // that later bookmark moves use a plain GoTo.
    gotoOnTagEntry_ = onTagEntry;
    try {
        // Going through GotoBookmark runs BeforeScroll and AfterScroll and tells the data links,
        // as any move does.
        GotoBookmark(std::to_string(recNo));
    } catch (...) {
        gotoOnTagEntry_ = false;
        throw;
    }
    gotoOnTagEntry_ = false;
}

// --- Seeks and ranges ---------------------------------------------------------------------------

bool TDbfDataSet::SeekKey(const std::string& key, bool exact, bool nearPos) {
    BeginOperation();
    TCdxTag* tag = handler_->ActiveTag();
    if (tag == nullptr) throw EDatabaseError("No index is assigned for Find operation");
    // The UTF-8 text is converted to stored bytes, and SearchKey then shapes it as a key for this
    // tag.
    const std::string search = tag->SearchKey(ToStored(key));
    int recNo = 0;
    const bool found = handler_->Seek(search, exact, nearPos, recNo);
    // Seek may hand back a record even when the key is not found, for example a near position;
    // that record is shown and the result is still false.
    if (recNo > 0) {
        ShowRecord(recNo, true);
        return found;
    }
    // With no record to show, the cursor goes to the last record and the search fails.
    Last();
    return false;
}

void TDbfDataSet::SetKeyRange(const std::string& low, const std::string& high) {
    BeginOperation();
    TCdxTag* tag = handler_->ActiveTag();
    if (tag == nullptr) throw EDatabaseError("No index is assigned for Find operation");
    // Only two empty texts remove the range; a single empty bound is used as a key like any other.
    if (low.empty() && high.empty()) {
        handler_->ClearRange();
    } else {
        // false: both bounds are compared as whole keys, unlike the master range, which can be a
        // prefix.
        handler_->SetRange(tag->SearchKey(ToStored(low)), tag->SearchKey(ToStored(high)), false);
    }
    // First shows the first record inside the new range.
    First();
}

// --- Master/detail -------------------------------------------------------------------------------

void TDbfDataSet::ApplyMasterRange() {
    if (!handler_ || !masterLink_.Active()) return;
    TDataSet* master = masterLink_.DataSet();
    const std::vector<TField*>& fields = masterLink_.Fields();
    // With no master fields the detail stays unrestricted.
    if (fields.empty()) return;
    TCdxTag* tag = handler_->ActiveTag();
    if (tag == nullptr) {
        throw EDatabaseError(FormatMessage("Master/Detail relation failed, no index open for %s",
                                           tableName_.c_str()));
    }
    // A master record that is being inserted has no values yet, so the detail keeps its current
    // range.
    if (master->State() == dsInsert) return;
    // An empty master gives an empty range, so the detail shows no records.
    if (master->IsEmpty()) {
        handler_->SetEmptyRange();
        return;
    }
    // TagFields lists the table field indexes in the tag's key, and master field i fills the tag's
    // i-th field, so the tag needs at least as many fields as the master supplies.
    const std::vector<int>& used = handler_->TagFields(*tag);
    if (used.size() < fields.size()) {
        throw EDatabaseError(FormatMessage("Master/Detail relation failed, field missmatch for %s",
                                           tableName_.c_str()));
    }
    TDbfRecordFile& file = handler_->File();
    // The blanked scratch record gives blank values to the key fields that no master field fills.
    std::vector<char> scratch(static_cast<size_t>(file.RecordLength()) + 1, ' ');
    BlankRecordBuffer(file.Fields().data(), file.FieldCount(), scratch.data(), file.RecordLength());
    TDbfRecordView view(file, scratch.data());
    bool allStrings = true;
    size_t width = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const int index = used[i];
        const std::string text = fields[i]->AsString();
        // Memo fields are not written into the scratch record and add nothing to the width.
        if (file.Field(index).type == 'M') continue;
        // Character fields get the stored code page; the other fields take the text unchanged.
        view.PutFormatted(index, file.Field(index).type == 'C' ? ToStored(text) : text);
        if (fields[i]->DataType() == ftString) {
            width += static_cast<size_t>(fields[i]->Size());
        } else {
            allStrings = false;
        }
    }
    // RecordKey builds the tag's key from the scratch record just as it would from a table record.
    std::string key = handler_->RecordKey(*tag, scratch.data(), 0);
    // A null flag byte leads the key of a nullable field.
    if (tag->Expression() && tag->Expression()->NullFlag()) ++width;
    // When every master field is a string and the key is character, the key is cut to the total of
    // their sizes; for example, sizes 5 and 3 on a key of length 20 leave 8 bytes.
    if (allStrings && tag->KeyType() == 'C' && width < key.size()) key.resize(width);
    // A key shorter than the tag's key length becomes a prefix range: every detail key that begins
    // with these bytes matches.
    const bool prefix = key.size() < static_cast<size_t>(tag->KeyLength());
    handler_->SetRange(key, key, prefix);
}

void TDbfDataSet::MasterChanged() {
    if (!Active()) return;
    CheckBrowseMode();
    TDataSet* master = masterLink_.DataSet();
    // While the master inserts on an indexed detail, the detail is left as it is until the
    // master's values exist.
    if (master != nullptr && master->State() == dsInsert && handler_->ActiveTag() != nullptr)
        return;
    ApplyMasterRange();
    First();
}

void TDbfDataSet::MasterDisabled() {
    if (!Active()) return;
    CheckBrowseMode();
    // When the master link is disabled, the range is dropped and the detail shows all of its
    // records.
    handler_->ClearRange();
    First();
}

// --- Locate and Lookup ---------------------------------------------------------------------------

int TDbfDataSet::FindRecord(const std::string& keyFields, const std::vector<TFieldValue>& values,
                            TLocateOptions options) {
    const std::vector<TField*> fields = GetFieldList(keyFields);
    if (fields.empty() || fields.size() != values.size()) {
        throw EDatabaseError("Locate needs one value for each field");
    }
    TDbfRecordFile& file = handler_->File();
    std::vector<int> indexes;
    for (TField* field : fields) {
        // Calculated fields, and fields with no table column, cannot be searched; the error text
        // is used as it stands.
        if (field->Calculated() || field->FieldNo() < 1) {
            throw EDatabaseError(FormatMessage("Field '%s' is not indexed and cannot be modified",
                                               field->DisplayName().c_str()));
        }
        // FieldNo is 1-based, while table field indexes are 0-based.
        indexes.push_back(field->FieldNo() - 1);
    }
    const bool caseInsensitive = (options & loCaseInsensitive) != 0;
    const bool partial = (options & loPartialKey) != 0;

    // The values in a scratch record, as the formatted-text put stores them.
    std::vector<char> scratch(static_cast<size_t>(file.RecordLength()) + 1, ' ');
    BlankRecordBuffer(file.Fields().data(), file.FieldCount(), scratch.data(), file.RecordLength());
    TDbfRecordView view(file, scratch.data());
    // Both sides are trimmed; under loCaseInsensitive, OEM text is first converted to ANSI when
    // TranslateASCII is on, so AnsiUpper folds the right letters.
    const auto comparable = [&](std::string text) {
        text = Trim(text);
        if (caseInsensitive) {
            if (translateASCII_) text = OemToAnsi(text);
            text = AnsiUpper(text);
        }
        return text;
    };
    std::vector<std::string> wanted;
    for (size_t i = 0; i < indexes.size(); ++i) {
        const int index = indexes[i];
        const char type = file.Field(index).type;
        std::string text = ValueText(values[i]);
        // Memo values never go into the scratch record, so their converted text is compared
        // directly.
        if (type == 'C' || type == 'M') text = ToStored(text);
        if (type == 'M') {
            wanted.push_back(comparable(text));
            continue;
        }
        // A put followed by a get gives the wanted value the same form that the records read back
        // in.
        view.PutFormatted(index, text);
        wanted.push_back(comparable(view.GetFormatted(index)));
    }
    // Under loPartialKey only the last field may match as a prefix of the record's text; every
    // other field must be equal.
    const auto matches = [&](const char* record) {
        TDbfRecordView rec(file, const_cast<char*>(record));
        for (size_t i = 0; i < indexes.size(); ++i) {
            std::string text = comparable(rec.GetFormatted(indexes[i]));
            if (partial && i + 1 == indexes.size()) {
                if (text.compare(0, wanted[i].size(), wanted[i]) != 0) return false;
            } else if (text != wanted[i]) {
                return false;
            }
        }
        return true;
    };

    // When a key range is set, only the scan below is used.
    if (!handler_->HasRange()) {
        // A tag whose key is made of exactly the requested fields, in order:
        // the active one first, then the open tags without FOR by slot.
        std::vector<TCdxTag*> candidates;
        if (handler_->ActiveTag()) candidates.push_back(handler_->ActiveTag());
        for (int f = 0; f < handler_->Indexes().FileCount(); ++f) {
            TCdxFile& index = handler_->Indexes().File(f);
            for (int t = 0; t < index.TagCount(); ++t) {
                TCdxTag& tag = index.Tag(t);
                if (&tag != handler_->ActiveTag() && !tag.HasFor() && tag.Usable())
                    candidates.push_back(&tag);
            }
        }
        for (TCdxTag* tag : candidates) {
            // The tag must index exactly the requested fields, in the same order.
            if (handler_->TagFields(*tag) != indexes) continue;
            const std::string key = handler_->RecordKey(*tag, scratch.data(), 0);
            // Trailing blanks are trimmed from character keys, so the seek is for the text itself
            // and not for the padding.
            const std::string search =
                tag->KeyType() == 'C' ? std::string(TrimTrailingBlanks(key)) : key;
            int recNo = 0;
            // The seek is exact unless loPartialKey asks for a prefix.
            if (handler_->SeekOn(*tag, search, !partial, recNo)) {
                // The tag's key may fold case or cut text: the record must
                // also match the way the scan compares.
                std::vector<char> record(static_cast<size_t>(file.RecordLength()) + 1);
                file.ReadRecordInto(recNo, record.data());
                // IsVisibleInOrder keeps hidden records from being returned.
                if (matches(record.data()) && handler_->IsVisibleInOrder(recNo, record.data())) {
                    return recNo;
                }
            }
            // Only the first fitting tag is tried; when its seek fails or the record does not
            // match, the scan decides.
            break;
        }
    }
    int found = 0;
    // The visible records are walked in order, and returning false stops at the first match; found
    // stays 0 when none matches.
    handler_->ForEachVisible([&](int recNo, const char* record) {
        if (!matches(record)) return true;
        found = recNo;
        return false;
    });
    return found;
}

bool TDbfDataSet::Locate(const std::string& keyFields, const std::vector<TFieldValue>& values,
                         TLocateOptions options) {
    BeginOperation();
    const int recNo = FindRecord(keyFields, values, options);
    if (recNo == 0) return false;
    // false: the record was found by a scan or a read, so a plain GoTo is used.
    ShowRecord(recNo, false);
    return true;
}

std::vector<TFieldValue> TDbfDataSet::Lookup(const std::string& keyFields,
                                             const std::vector<TFieldValue>& values,
                                             const std::string& resultFields,
                                             TLocateOptions options) {
    BeginOperation();
    const std::vector<TField*> results = GetFieldList(resultFields);
    const int recNo = FindRecord(keyFields, values, options);
    if (recNo == 0) return {};
    TDbfRecordFile& file = handler_->File();
    std::vector<char> record(static_cast<size_t>(file.RecordLength()) + 1);
    // The record is read into a buffer of its own, so Lookup does not move the cursor.
    file.ReadRecordInto(recNo, record.data());
    std::vector<TFieldValue> out;
    for (TField* field : results) {
        // Result fields with no table column, calculated ones among them, give a null value.
        out.push_back(field->FieldNo() >= 1 ? ReadValue(field->FieldNo() - 1, record.data())
                                            : TFieldValue());
    }
    return out;
}

// --- Rows for grids
// ----------------------------------------------------------------------------------

int TDbfDataSet::VisibleRowCount() {
    CheckActive();
    CheckNotBusy();
    // Changes from other programs are taken in before the row count is read.
    handler_->CheckChangedByOthers();
    return static_cast<int>(handler_->Rows().size());
}

bool TDbfDataSet::GotoRow(int row) {
    CheckActive();
    CheckNotBusy();
    // GotoRow uses the row list as it is, without checking for outside changes.
    const std::vector<int>& rows = handler_->Rows();
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) return false;
    const int recNo = rows[static_cast<size_t>(row)];
    // When the cursor is already on that record in browse state, nothing moves and no scroll
    // events fire.
    if (!IsEmpty() && handler_->OnRecord() && handler_->RecNo() == recNo && State() == dsBrowse) {
        return true;
    }
    ShowRecord(recNo, false);
    return true;
}

int TDbfDataSet::CurrentRow() {
    CheckActive();
    if (IsEmpty() || !handler_->OnRecord()) return -1;
    // RowOf maps a record number to its row, or -1 when the record is not in the list.
    return handler_->RowOf(handler_->RecNo());
}

bool TDbfDataSet::CheckForChanges() {
    CheckActive();
    CheckNotBusy();
    // Only browse state is checked for changes.
    if (State() != dsBrowse) return false;
    TDbfRecordFile& file = handler_->File();
    file.RefreshHeader();
    // A change is taken in only when the re-read header shows that another program changed the
    // table.
    if (!file.ChangedByOthers()) return false;
    Refresh();
    return true;
}
