/*
 * Presents a DBF table and its compound index files as a cursor that honours the deletion-flag
 * setting, an optional filter, and an active tag with its key range. Filter results are cached as
 * one bit per record, alongside a bitmap of deletion flags, and both are kept current by the
 * appends and updates the handler observes. The list of visible record numbers in display order is
 * built lazily by Rows and dropped through InvalidateRows whenever the filter, tag, range or
 * deletion setting changes. Navigation walks either physical record order or the active tag.
 * Changes made by other users are picked up only in CheckChangedByOthers and at the start of tag
 * walks.
 */
#include "engine/data/TableHandler.h"

#include <algorithm>
#include <bit>

#include "engine/index/CdxFile.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxTag.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/table/DbfHeader.h"
#include "engine/base/Exception.h"
#include "engine/expr/ExpHandler.h"
#include "engine/index/IndexKeyExpression.h"

namespace {

// Long walks over a tag take in other users' changes once, at their start.
class TTagWalk {
public:
    // BeginWalk runs in the constructor and EndWalk in the destructor, so every way out of a walk
    // ends it. A null tag does nothing.
    explicit TTagWalk(TCdxTag* tag) : file_(tag ? &tag->File() : nullptr) {
        if (file_) file_->BeginWalk();
    }
    ~TTagWalk() {
        if (file_) file_->EndWalk();
    }
    // Copying is forbidden so that each BeginWalk is matched by exactly one EndWalk.
    TTagWalk(const TTagWalk&) = delete;
    TTagWalk& operator=(const TTagWalk&) = delete;

private:
    TCdxFile* file_;
};

}  // namespace

// The file is opened before the link, compiler and index list are built on it. Both the index list
// and this handler are registered as observers, so writes reach the indexes and RecordAppended or
// RecordUpdated here.
TTableHandler::TTableHandler(const std::string& path, const TOptions& options) {
    file_.Open(path, options.shared, options.readWrite, options.encryptionKey, options.protocol);
    file_.translateASCII = options.translateASCII;
    file_.autoFlush = options.autoFlush;
    file_.userId = options.userId;
    link_ = std::make_unique<TExpUserLink>(&file_.Current());
    link_->SetTranslateASCII(options.translateASCII);
    source_ = std::make_unique<TDbfIndexRecordSource>(file_);
    compiler_ = std::make_unique<TDbfIndexKeyCompiler>(file_, *link_);
    indexes_ = std::make_unique<TCdxIndexList>(*source_, *compiler_);
    file_.AddObserver(indexes_.get());
    file_.AddObserver(this);
    // One record plus a spare byte, filled with blanks; FilterBit and the seeks read records into
    // it.
    scratch_.assign(static_cast<size_t>(file_.RecordLength()) + 1, ' ');
}

// Observers are removed first so that no callbacks arrive during teardown. The other members are
// then released, dependents before the things they use. A failure while closing the file is
// dropped, so the destructor never throws.
TTableHandler::~TTableHandler() {
    file_.RemoveObserver(this);
    if (indexes_) file_.RemoveObserver(indexes_.get());
    active_ = nullptr;
    // Tags hold expressions compiled against the link: close them first.
    indexes_.reset();
    filter_.reset();
    compiler_.reset();
    source_.reset();
    link_.reset();
    try {
        file_.Close();
    } catch (...) {
    }
}

// Keeps the file and the expression link set to the same translation.
void TTableHandler::SetTranslateASCII(bool value) {
    file_.translateASCII = value;
    link_->SetTranslateASCII(value);
}

void TTableHandler::SetUseDeleted(bool value) {
    // An unchanged setting keeps the cached rows.
    if (useDeleted_ == value) return;
    useDeleted_ = value;
    InvalidateRows();
}

// --- Index files -------------------------------------------------------------

void TTableHandler::OpenIndexFile(const std::string& path) {
    indexes_->Open(path, file_.Shared(), file_.ReadWrite());
    file_.indexOpen = true;
    // Opening the table's structural index also sets the matching flag in the table header.
    if (IsStructuralIndexOf(file_.FileName(), path)) {
        file_.SetHeaderFlag(kFlagStructuralIndex, true);
    }
}

void TTableHandler::CloseIndexFiles() {
    active_ = nullptr;
    emptyRange_ = false;
    // The tag field cache is keyed by tag address, so it must be cleared before the tags close.
    tagFields_.clear();
    indexes_->CloseAll();
    file_.indexOpen = false;
    tagSynced_ = false;
    InvalidateRows();
}

void TTableHandler::SelectTag(std::string_view name) {
    // Surrounding blanks are trimmed, and a blank name deselects the tag, which returns to
    // physical order.
    size_t first = name.find_first_not_of(' ');
    std::string_view trimmed =
        first == std::string_view::npos ? std::string_view() : name.substr(first);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    TCdxTag* tag = trimmed.empty() ? nullptr : &indexes_->FindTag(trimmed);
    // An unusable tag is refused before any state changes, so the previous tag stays active.
    if (tag && !tag->Usable()) throw EDbfExpression(tag->Unusable());
    // The range of the tag being left is cleared, so selecting that tag again starts with no
    // range.
    if (active_ && active_ != tag) active_->ClearKeyRange();
    active_ = tag;
    emptyRange_ = false;
    tagSynced_ = false;
    InvalidateRows();
}

// Compiles a tag's key expression only once, to learn which fields it reads, and caches the result
// per tag.
const std::vector<int>& TTableHandler::TagFields(TCdxTag& tag) {
    auto it = tagFields_.find(&tag);
    if (it == tagFields_.end()) {
        TExpHandler expression(link_.get(), tag.KeyExpression());
        it = tagFields_.emplace(&tag, expression.Fields()).first;
    }
    return it->second;
}

// record must hold RecordLength bytes. The key is encoded to the tag's key length, as it is stored
// in the tag, and inTag receives the result of the tag's FOR condition.
std::string TTableHandler::RecordKey(TCdxTag& tag, const char* record, int recNo, bool* inTag) {
    TIndexKeyExpression& expression = *tag.Expression();
    const std::string_view bytes(record, static_cast<size_t>(file_.RecordLength()));
    if (inTag) *inTag = expression.ForResult(bytes, recNo);
    TKeyVariant value;
    expression.Key(bytes, recNo, value);
    std::string key;
    CdxEncodeKey(value, expression.KeyType(), tag.KeyLength(), key);
    return key;
}

// --- Filter ---------------------------------------------------------------------

bool TTableHandler::EvaluateFilter(TExpHandler& filter, int recNo, const char* record) {
    TDbfRecordView view(file_, const_cast<char*>(record));
    view.SetRecNo(recNo);
    return filter.EvaluateBoolean(view);
}

// Record n maps to bit (n - 1) % 64 of word (n - 1) / 64, so record 70 is bit 5 of word 1. With
// 100 records, 3 words are allocated, one more than needed. Records beyond the count read at the
// start stop the scan, and count ends as the last record number actually visited.
void TTableHandler::BuildBitmap(TExpHandler& filter, std::vector<uint64_t>& bits,
                                std::vector<uint64_t>& deleted, int& count) {
    count = file_.RecordCount();
    bits.assign((static_cast<size_t>(count) + 63) / 64 + 1, 0);
    deleted.assign(bits.size(), 0);
    int seen = 0;
    file_.ForEachRecord([&](int recNo, std::string_view record) {
        if (recNo > count) return false;
        const size_t word = static_cast<size_t>(recNo - 1) >> 6;
        const uint64_t mask = uint64_t{1} << ((recNo - 1) & 63);
        if (EvaluateFilter(filter, recNo, record.data())) bits[word] |= mask;
        // The deletion flag is noted during the same pass, so Rows can skip a second read.
        if (record[0] == '*') deleted[word] |= mask;
        seen = recNo;
        return true;
    });
    count = seen;
}

// The new filter is built, type-checked and scanned before any member is replaced, so an exception
// leaves the previous filter, text and bitmaps untouched.
void TTableHandler::SetFilter(std::string_view text, bool caseInsensitive, bool partialCompare) {
    auto filter = std::make_unique<TExpHandler>(link_.get());
    filter->SetCaseInsensitive(caseInsensitive);
    filter->SetPartialCompare(partialCompare);
    filter->SetExpression(text);
    // One evaluation tells the result type: on the first record, or on a
    // blank one when the table is empty.
    std::vector<char> sample(static_cast<size_t>(file_.RecordLength()) + 1, ' ');
    int sampleNo = 0;
    if (file_.RecordCount() > 0) {
        file_.ReadRecordInto(1, sample.data());
        sampleNo = 1;
    } else {
        // With no records, a blank record gives the evaluation field values to work on.
        BlankRecordBuffer(file_.Fields().data(), file_.FieldCount(), sample.data(),
                          file_.RecordLength());
    }
    TDbfRecordView view(file_, sample.data());
    view.SetRecNo(sampleNo);
    filter->Evaluate(view);
    if (filter->ResultType() != TExpType::Boolean) {
        throw EDbfExpression("Filter expression must return boolean result");
    }
    std::vector<uint64_t> bits;
    std::vector<uint64_t> deleted;
    int count = 0;
    BuildBitmap(*filter, bits, deleted, count);
    filter_ = std::move(filter);
    filterText_.assign(text);
    filterCaseInsensitive_ = caseInsensitive;
    filterPartial_ = partialCompare;
    bits_ = std::move(bits);
    deletedBits_ = std::move(deleted);
    bitCount_ = count;
    InvalidateRows();
}

void TTableHandler::ClearFilter() {
    filter_.reset();
    filterText_.clear();
    bits_.clear();
    deletedBits_.clear();
    bitCount_ = 0;
    InvalidateRows();
}

// Lets a caller skip the full rescan when the same filter text and options are set again.
bool TTableHandler::SameFilter(std::string_view text, bool caseInsensitive,
                               bool partialCompare) const {
    return filter_ && filterText_ == text && filterCaseInsensitive_ == caseInsensitive &&
           filterPartial_ == partialCompare;
}

void TTableHandler::SetFilterActive(bool value) {
    if (filterActive_ == value) return;
    filterActive_ = value;
    InvalidateRows();
}

// Only a record just past the known ones extends the bitmap: with bitCount_ 100, record 101
// extends it to 101, while record 103 is ignored and later read by evaluation. Growth doubles the
// word count plus 2 when fewer than 64 spare bits remain, for example 3 words become 8 when
// bitCount_ reaches 129. deletedBits_ always stays the same size as bits_.
void TTableHandler::SetBit(int recNo, bool value, bool deleted) {
    if (recNo < 1) return;
    if (recNo > bitCount_) {
        // Only a record right behind the known ones extends the bitmap; a
        // gap (others appended) is filled by the next recomputation.
        if (recNo != bitCount_ + 1) return;
        bitCount_ = recNo;
        if (bits_.size() * 64 < static_cast<size_t>(bitCount_) + 64) {
            bits_.resize(bits_.size() * 2 + 2);
            deletedBits_.resize(bits_.size());
        }
    }
    const size_t index = static_cast<size_t>(recNo - 1) >> 6;
    const uint64_t mask = uint64_t{1} << ((recNo - 1) & 63);
    bits_[index] = value ? (bits_[index] | mask) : (bits_[index] & ~mask);
    deletedBits_[index] = deleted ? (deletedBits_[index] | mask) : (deletedBits_[index] & ~mask);
}

// Records the bitmap covers use their bit. Records beyond the bitmap but inside the file are read
// into scratch_ and evaluated, and records outside the file give false. The deletion flag plays no
// part here.
bool TTableHandler::FilterBit(int recNo) {
    if (!filter_) return true;
    if (recNo >= 1 && recNo <= bitCount_) return Bit(recNo);
    if (recNo < 1 || recNo > file_.RecordCount()) return false;
    file_.ReadRecordInto(recNo, scratch_.data());
    return EvaluateFilter(*filter_, recNo, scratch_.data());
}

// Returns the first set record at or after from, or bitCount_ + 1 when there is none. For from =
// 70, the first word examined is word 1 with bits 0..4 (records 65..69) masked off, and set bits
// beyond bitCount_ in the last word are not reported.
int TTableHandler::NextSetBit(int from) const {
    if (from < 1) from = 1;
    if (from > bitCount_) return bitCount_ + 1;
    size_t word = static_cast<size_t>(from - 1) >> 6;
    uint64_t bits = bits_[word] & (~uint64_t{0} << ((from - 1) & 63));
    const size_t words = (static_cast<size_t>(bitCount_) + 63) / 64;
    while (true) {
        if (bits != 0) {
            const int recNo = static_cast<int>(word * 64) + std::countr_zero(bits) + 1;
            return recNo <= bitCount_ ? recNo : bitCount_ + 1;
        }
        if (++word >= words) return bitCount_ + 1;
        bits = bits_[word];
    }
}

// Returns the last set record at or before from, or 0. For from = 70, the shift is 58, so only
// bits 0..5 of word 1 (records 65..70) are kept; if bit 5 alone is set, countl_zero is 58 and the
// result is 64 + 64 - 58 = 70.
int TTableHandler::PrevSetBit(int from) const {
    if (from > bitCount_) from = bitCount_;
    if (from < 1) return 0;
    size_t word = static_cast<size_t>(from - 1) >> 6;
    const int shift = 63 - ((from - 1) & 63);
    uint64_t bits = bits_[word] & (~uint64_t{0} >> shift);
    while (true) {
        if (bits != 0) return static_cast<int>(word * 64) + 64 - std::countl_zero(bits);
        if (word == 0) return 0;
        bits = bits_[--word];
    }
}

// --- Visibility --------------------------------------------------------------------

bool TTableHandler::IsVisible(int recNo, const char* record) {
    // Checks the deletion flag, then the filter. Records the bitmap does not cover are evaluated
    // directly. The tag and its range are not considered here; IsVisibleInOrder adds them.
    if (!useDeleted_ && record[0] == '*') return false;
    if (!FilterActive()) return true;
    if (recNo >= 1 && recNo <= bitCount_) return Bit(recNo);
    return EvaluateFilter(*filter_, recNo, record);
}

bool TTableHandler::IsVisibleInOrder(int recNo, const char* record) {
    if (emptyRange_ || !IsVisible(recNo, record)) return false;
    if (!active_) return true;
    bool inTag = false;
    const std::string key = RecordKey(*active_, record, recNo, &inTag);
    // The record must pass the tag's FOR condition and have a key inside the tag's range.
    return inTag && active_->InKeyRange(key.data());
}

bool TTableHandler::VisibleByNumber(int recNo) {
    // Testing the bitmap before Go avoids reading records that the filter already excludes. Go
    // moves the file's current record.
    if (FilterActive() && recNo <= bitCount_ && !Bit(recNo)) return false;
    if (!file_.Go(recNo)) return false;
    return IsVisible(recNo, file_.Record());
}

bool TTableHandler::VisibleOnDisk(int recNo, char* buffer) {
    // Like VisibleByNumber, but it reads into the caller's buffer instead of going to the record.
    if (FilterActive() && recNo <= bitCount_ && !Bit(recNo)) return false;
    if (recNo < 1 || recNo > file_.RecordCount()) return false;
    file_.ReadRecordInto(recNo, buffer);
    return IsVisible(recNo, buffer);
}

// --- Key range -------------------------------------------------------------------------

void TTableHandler::SetRange(std::string low, std::string high, bool highByPrefix) {
    // Requires an active tag, because active_ is dereferenced without a check.
    emptyRange_ = false;
    active_->SetKeyRange(std::move(low), std::move(high), highByPrefix);
    tagSynced_ = false;
    InvalidateRows();
}

void TTableHandler::SetEmptyRange() {
    if (active_) active_->ClearKeyRange();
    // An empty range is kept here rather than in the tag, and makes Next, Prior, Seek and Rows
    // report nothing.
    emptyRange_ = true;
    tagSynced_ = false;
    InvalidateRows();
}

void TTableHandler::ClearRange() {
    if (active_) active_->ClearKeyRange();
    emptyRange_ = false;
    tagSynced_ = false;
    InvalidateRows();
}

// True for an empty range, or when the active tag has a key range.
bool TTableHandler::HasRange() const {
    return emptyRange_ || (active_ && active_->HasKeyRange());
}

// --- Cursor ----------------------------------------------------------------------------

bool TTableHandler::First() {
    pos_ = TPos::Bof;
    return Next();
}

bool TTableHandler::Last() {
    pos_ = TPos::Eof;
    return Prior();
}

bool TTableHandler::Next() {
    if (emptyRange_) {
        pos_ = TPos::Eof;
        return false;
    }
    // With a tag, TagStep handles the Bof and Eof positions itself.
    if (active_) return TagStep(true);
    if (pos_ == TPos::Eof) return false;
    return PhysicalNext(pos_ == TPos::Bof ? 1 : file_.RecNo() + 1);
}

bool TTableHandler::Prior() {
    if (emptyRange_) {
        pos_ = TPos::Bof;
        return false;
    }
    if (active_) return TagStep(false);
    if (pos_ == TPos::Bof) return false;
    if (pos_ == TPos::Eof) {
        // Starting from Eof, the header is refreshed so records that others appended are included
        // in the backward walk.
        file_.RefreshHeader();
        return PhysicalPrior(file_.RecordCount());
    }
    return PhysicalPrior(file_.RecNo() - 1);
}

// Runs of records the filter excludes are skipped with NextSetBit, while records past the bitmap
// are tested one by one. With bitCount_ 100 and no set bits in 95..100, a walk from 95 jumps to
// 101 and evaluates that record.
bool TTableHandler::PhysicalNext(int from) {
    int recNo = from;
    while (true) {
        if (FilterActive() && recNo <= bitCount_) recNo = NextSetBit(recNo);
        // The header is refreshed only when the walk passes the known record count.
        if (recNo > file_.RecordCount()) file_.RefreshHeader();  // others may have appended
        if (recNo > file_.RecordCount() || !file_.Go(recNo)) {
            pos_ = TPos::Eof;
            return false;
        }
        if (IsVisible(recNo, file_.Record())) {
            pos_ = TPos::On;
            return true;
        }
        ++recNo;
    }
}

bool TTableHandler::PhysicalPrior(int from) {
    // The walk starts no higher than the current record count, and PrevSetBit skips filtered-out
    // records in the same way as the forward walk.
    int recNo = std::min(from, file_.RecordCount());
    while (recNo >= 1) {
        if (FilterActive() && recNo <= bitCount_) {
            recNo = PrevSetBit(recNo);
            if (recNo < 1) break;
        }
        file_.Go(recNo);
        if (IsVisible(recNo, file_.Record())) {
            pos_ = TPos::On;
            return true;
        }
        --recNo;
    }
    pos_ = TPos::Bof;
    return false;
}

// Places the tag on the current record's entry, found by key and record number. Returns false when
// the record has no entry.
bool TTableHandler::SyncTag() {
    const std::string key = RecordKey(*active_, file_.Record(), file_.RecNo());
    const bool found = active_->GoToEntry(key, static_cast<uint32_t>(file_.RecNo()));
    tagSynced_ = true;
    return found;
}

// From Bof only a forward step can succeed, and from Eof only a backward one. Entries whose
// records are hidden are skipped; running out sets Eof or Bof and leaves the tag unsynced.
bool TTableHandler::TagStep(bool next) {
    TCdxTag& tag = *active_;
    const TTagWalk walk(active_);
    bool ok;
    if (pos_ == TPos::Bof) {
        ok = next && tag.First();
    } else if (pos_ == TPos::Eof) {
        ok = !next && tag.Last();
    } else if (!tagSynced_ && !SyncTag()) {
        // The current record has no entry (FOR expression, outside the
        // range): the tag stands on the entry that follows its place.
        ok = next ? !tag.Eof() : tag.Prior();
    } else {
        ok = next ? tag.Next() : tag.Prior();
    }
    while (ok) {
        const int recNo = static_cast<int>(tag.RecNo());
        // VisibleByNumber also moves the file onto the record, so the current record matches the
        // tag entry.
        if (VisibleByNumber(recNo)) {
            pos_ = TPos::On;
            tagSynced_ = true;
            return true;
        }
        ok = next ? tag.Next() : tag.Prior();
    }
    pos_ = next ? TPos::Eof : TPos::Bof;
    tagSynced_ = false;
    return false;
}

// The tag is left unsynced, so the next tag step first looks up this record's entry.
void TTableHandler::GoTo(int recNo) {
    file_.Go(recNo);
    pos_ = TPos::On;
    tagSynced_ = false;
}

// The tag counts as synced only if it already stands on this record, for example after a Seek.
void TTableHandler::GoToTagEntry(int recNo) {
    file_.Go(recNo);
    pos_ = TPos::On;
    tagSynced_ = active_ != nullptr && !active_->Eof() && !active_->Bof() &&
                 static_cast<int>(active_->RecNo()) == recNo;
}

void TTableHandler::GoBof() {
    pos_ = TPos::Bof;
    tagSynced_ = false;
}

// SeekKey receives a visibility test that reads through VisibleOnDisk into scratch_. When there is
// no match but nearPos is set and the tag is not at Eof, recNo is the entry the tag stopped on and
// the result is false. In every other failed case recNo is 0.
bool TTableHandler::Seek(std::string_view searchKey, bool exact, bool nearPos, int& recNo) {
    if (!active_ || emptyRange_) return false;
    const auto visible = [&](uint32_t r) {
        return VisibleOnDisk(static_cast<int>(r), scratch_.data());
    };
    const bool found = active_->SeekKey(searchKey, exact, nearPos, visible);
    // Seek itself does not call Go, so the tag is not known to match the file's current record.
    tagSynced_ = false;
    if (found || (nearPos && !active_->Eof())) {
        recNo = static_cast<int>(active_->RecNo());
        return found;
    }
    recNo = 0;
    return false;
}

bool TTableHandler::SeekOn(TCdxTag& tag, std::string_view searchKey, bool exact, int& recNo) {
    // Seeks on the active tag go through Seek, which honours the empty range. On any other tag
    // only a found key sets recNo.
    if (&tag == active_) return Seek(searchKey, exact, false, recNo) && recNo > 0;
    const auto visible = [&](uint32_t r) {
        return VisibleOnDisk(static_cast<int>(r), scratch_.data());
    };
    if (!tag.SeekKey(searchKey, exact, false, visible)) return false;
    recNo = static_cast<int>(tag.RecNo());
    return true;
}

// --- Rows ------------------------------------------------------------------------------

void TTableHandler::ForEachVisible(const std::function<bool(int, const char*)>& visit) {
    // In physical order each record from the scan is tested with IsVisible. In tag order each
    // entry's record is read from disk, and the walk stops as soon as visit returns false.
    if (emptyRange_) return;
    if (!active_) {
        file_.ForEachRecord([&](int recNo, std::string_view record) {
            if (!IsVisible(recNo, record.data())) return true;
            return visit(recNo, record.data());
        });
        return;
    }
    std::vector<char> record(static_cast<size_t>(file_.RecordLength()) + 1, ' ');
    file_.RefreshHeader();
    tagSynced_ = false;
    const TTagWalk walk(active_);
    for (bool ok = active_->First(); ok; ok = active_->Next()) {
        const int recNo = static_cast<int>(active_->RecNo());
        if (!VisibleOnDisk(recNo, record.data())) continue;
        if (!visit(recNo, record.data())) return;
    }
}

// The result is cached until InvalidateRows. In physical order the rows come out ascending, which
// RowOf relies on for its binary search.
const std::vector<int>& TTableHandler::Rows() {
    if (rowsValid_) return rows_;
    rows_.clear();
    rowIndexValid_ = false;
    if (emptyRange_) {
        rowsValid_ = true;
        return rows_;
    }
    if (!active_ && FilterActive() && bitCount_ >= file_.RecordCount()) {
        // The filter scan noted the deletion flags too: no second read.
        const int count = file_.RecordCount();
        // The bitmap covers every record here, so its set bits alone give the rows.
        for (int recNo = NextSetBit(1); recNo <= count; recNo = NextSetBit(recNo + 1)) {
            if (!useDeleted_ && DeletedBit(recNo)) continue;
            rows_.push_back(recNo);
        }
    } else if (!active_) {
        file_.ForEachRecord([&](int recNo, std::string_view record) {
            if (IsVisible(recNo, record.data())) rows_.push_back(recNo);
            return true;
        });
    } else {
        // The deletion flags come from one chunked scan; the tag walk then
        // reads no records.
        file_.RefreshHeader();
        const int count = file_.RecordCount();
        std::vector<uint8_t> deleted;
        const bool flagsKnown = FilterActive() && bitCount_ >= count;
        if (!useDeleted_ && !flagsKnown) {
            // The slots are indexed by record number, and slot 0 is unused.
            deleted.assign(static_cast<size_t>(count) + 1, 0);
            file_.ForEachRecord(
                [&](int recNo, std::string_view record) {
                    deleted[static_cast<size_t>(recNo)] = record[0] == '*';
                    return true;
                },
                1, count);
        }
        tagSynced_ = false;
        const TTagWalk walk(active_);
        for (bool ok = active_->First(); ok; ok = active_->Next()) {
            const int recNo = static_cast<int>(active_->RecNo());
            // Entries pointing past the count taken at the start of the walk are skipped.
            if (recNo < 1 || recNo > count) continue;
            if (!useDeleted_ &&
                (flagsKnown ? DeletedBit(recNo) : deleted[static_cast<size_t>(recNo)] != 0)) {
                continue;
            }
            // The filter is checked through the bitmap where it covers the record, and by
            // evaluation otherwise.
            if (FilterActive() && !FilterBit(recNo)) continue;
            rows_.push_back(recNo);
        }
    }
    rowsValid_ = true;
    return rows_;
}

// Returns the row position of a record, or -1 when the record is not a row. The lookup table is
// built once per row list: rows {5, 2, 9} give rowIndex_[5] = 0, [2] = 1 and [9] = 2, with -1
// everywhere else.
int TTableHandler::RowOf(int recNo) {
    const std::vector<int>& rows = Rows();
    if (!active_) {
        // Binary search works because physical-order rows are ascending.
        const auto it = std::lower_bound(rows.begin(), rows.end(), recNo);
        return it != rows.end() && *it == recNo ? static_cast<int>(it - rows.begin()) : -1;
    }
    if (!rowIndexValid_) {
        int top = 0;
        for (int r : rows) top = std::max(top, r);
        rowIndex_.assign(static_cast<size_t>(top) + 1, -1);
        for (size_t i = 0; i < rows.size(); ++i)
            rowIndex_[static_cast<size_t>(rows[i])] = static_cast<int>(i);
        rowIndexValid_ = true;
    }
    if (recNo < 1 || static_cast<size_t>(recNo) >= rowIndex_.size()) return -1;
    return rowIndex_[static_cast<size_t>(recNo)];
}

bool TTableHandler::RowMember(int recNo, const char* record, bool visible) {
    if (!visible || emptyRange_) return false;
    if (!active_) return true;
    bool inTag = false;
    // keyNew_ is a reused member buffer for the key.
    keyNew_ = RecordKey(*active_, record, recNo, &inTag);
    return inTag && active_->InKeyRange(keyNew_.data());
}

// --- Keeping up with writes -------------------------------------------------------------

void TTableHandler::RecordAppended(int recNo, std::string_view record) {
    // The bitmap takes the new record's filter result and deletion flag.
    if (filter_) SetBit(recNo, EvaluateFilter(*filter_, recNo, record.data()), record[0] == '*');
    if (rowsValid_) {
        if (RowMember(recNo, record.data(), IsVisible(recNo, record.data()))) {
            // In physical order, a record with a higher number than every row can simply be
            // appended, keeping the list ascending; any other case rebuilds the rows.
            if (!active_ && (rows_.empty() || rows_.back() < recNo)) {
                rows_.push_back(recNo);
            } else {
                InvalidateRows();
            }
        }
    }
    // With autoFlush, the index files are written out after every change.
    if (file_.autoFlush) FlushIndexes();
}

void TTableHandler::RecordUpdated(int recNo, std::string_view oldRecord,
                                  std::string_view newRecord) {
    // This is computed before SetBit, because IsVisible reads the bit that SetBit is about to
    // change.
    const bool wasVisible = rowsValid_ && IsVisible(recNo, oldRecord.data());
    if (filter_) {
        SetBit(recNo, EvaluateFilter(*filter_, recNo, newRecord.data()), newRecord[0] == '*');
    }
    if (rowsValid_) {
        const bool isVisible = IsVisible(recNo, newRecord.data());
        // If visibility changes, the rows are rebuilt. If the record stays visible under a tag,
        // they are rebuilt only when its key or FOR membership changes, so editing a non-key field
        // keeps the cached rows.
        if (wasVisible != isVisible) {
            InvalidateRows();
        } else if (isVisible && active_ && oldRecord.substr(1) != newRecord.substr(1)) {
            // (A change of the deletion flag alone moves no key.)
            bool oldIn = false;
            bool newIn = false;
            keyOld_ = RecordKey(*active_, oldRecord.data(), recNo, &oldIn);
            keyNew_ = RecordKey(*active_, newRecord.data(), recNo, &newIn);
            if (oldIn != newIn || keyOld_ != keyNew_) InvalidateRows();
        }
    }
    if (file_.autoFlush) FlushIndexes();
}

// Only shared tables are checked. After a change by others, the bitmap is rescanned from scratch,
// the rows are dropped and the tag is marked unsynced.
bool TTableHandler::CheckChangedByOthers() {
    if (!file_.Shared()) return false;
    file_.RefreshHeader();
    if (!file_.ChangedByOthers()) return false;
    file_.ClearChangedByOthers();
    if (filter_) BuildBitmap(*filter_, bits_, deletedBits_, bitCount_);
    InvalidateRows();
    tagSynced_ = false;
    return true;
}

// Removing records changes record numbers, so the indexes are rebuilt, the bitmap is rescanned and
// the cursor moves before the first record.
int TTableHandler::Pack(const std::function<void(int, int)>& progress) {
    const int removed = file_.Pack(progress);
    if (removed > 0) indexes_->Reindex();
    if (filter_) BuildBitmap(*filter_, bits_, deletedBits_, bitCount_);
    InvalidateRows();
    GoBof();
    return removed;
}

// After emptying the table, the indexes and bitmap are rebuilt and the cursor moves before the
// first record.
void TTableHandler::Zap() {
    file_.Zap();
    indexes_->Reindex();
    if (filter_) BuildBitmap(*filter_, bits_, deletedBits_, bitCount_);
    InvalidateRows();
    GoBof();
}

void TTableHandler::FlushIndexes() {
    for (int i = 0; i < indexes_->FileCount(); ++i) indexes_->File(i).Flush();
}
