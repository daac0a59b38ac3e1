/*
 * Keeps one table file open through its decoded header, its field descriptors and three
 * record-length buffers: record_ for the current record, old_ for it as last read or written, and
 * scratch_ for reads and enciphered writes. Open reads and checks the header, descriptors and long
 * names, then takes the count from the file size. Go and its neighbours fill the buffers, while
 * Append and Update write them back and tell observers before and after. In shared mode
 * RefreshHeader re-reads what other programs maintain, and a held table lock defers header writes
 * until UnlockTable. Every other call needs a successful Open; Close writes a pending header and
 * resets the state.
 */
#include "engine/table/DbfRecordFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "engine/text/AnsiText.h"
#include "engine/file/DbfCipher.h"
#include "engine/table/DbfContainer.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/text/DbfNumber.h"
#include "engine/base/Exception.h"
#include "engine/text/FileNameCase.h"
#include "engine/base/MessageFormat.h"
#include "engine/table/RecordObserver.h"

namespace {

constexpr char kEofMark = 0x1A;
constexpr char kTerminator = 0x0D;
// Upper bound on the bytes ForEachRecord reads in one call.
constexpr size_t kScanChunkBytes = 256 * 1024;

// The local date and the change stamp ((hour x 64 + minute) x 64 + second)
// x 1024 + millisecond of one instant. Header writes come once per record
// write, so the local time of the current second is kept: the time-zone
// conversion runs once a second, not per write.
struct THeaderClock {
    int year = 0, month = 0, day = 0;
    uint32_t stamp = 0;
};

// Example: 13:05:07.250 gives ((13 × 64 + 5) × 64 + 7) × 1024 + 250 = 54861050. The cache is
// thread_local, so threads never share the std::tm. The millisecond comes from the epoch count
// modulo 1000, not from the cached second.
THeaderClock HeaderClockNow() {
    thread_local std::time_t cachedSecond = -1;
    thread_local std::tm cachedLocal{};
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    if (t != cachedSecond) {
        // The local-time conversion runs only when the second has changed since the last call on
        // this thread.
        localtime_r(&t, &cachedLocal);
        cachedSecond = t;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    THeaderClock clock;
    clock.year = cachedLocal.tm_year + 1900;
    clock.month = cachedLocal.tm_mon + 1;
    clock.day = cachedLocal.tm_mday;
    clock.stamp = ((static_cast<uint32_t>(cachedLocal.tm_hour) * 64 +
                    static_cast<uint32_t>(cachedLocal.tm_min)) *
                       64 +
                   static_cast<uint32_t>(cachedLocal.tm_sec)) *
                      1024 +
                  static_cast<uint32_t>(ms);
    return clock;
}

// Trailing blanks are dropped, then bytes are compared after AnsiUpperChar, so "NAME  " equals
// "name".
bool SameFieldName(std::string_view a, std::string_view b) {
    a = TrimTrailingBlanks(a);
    b = TrimTrailingBlanks(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AnsiUpperChar(static_cast<unsigned char>(a[i])) !=
            AnsiUpperChar(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

// current_ has no buffer until Open binds it to record_.
TDbfRecordFile::TDbfRecordFile() : current_(*this, nullptr, true) {}

TDbfRecordFile::~TDbfRecordFile() {
    CloseQuietly();
}

// The destructor relies on this not throwing, so errors from Close are dropped. If Close threw
// before releasing the file, the file is closed here.
void TDbfRecordFile::CloseQuietly() noexcept {
    try {
        Close();
    } catch (...) {
    }
    if (file_) file_->Close();
}

// The format's one %s receives the full file name.
void TDbfRecordFile::Fail(const char* format) const {
    throw EDbfError(FormatMessage(format, fileName_.c_str()));
}

void TDbfRecordFile::Open(const std::string& path, bool shared, bool readWrite,
                          std::string_view encryptionKey, TLockProtocol protocol) {
    // Closing first means a reopen writes any pending header of the previous table and drops its
    // memo file.
    Close();
    fileName_ = TableFilePath(path);
    tableName_ = TableNameOf(fileName_);
    protocol_ = protocol;
    file_ = std::make_unique<TDiskFile>(fileName_);
    file_->Open(shared, readWrite);
    // From here a failure closes the file, clears the fields and rethrows, so a failed Open leaves
    // the object inactive.
    try {
        char raw[TDbfHeader::kSize];
        // A short read and a failed decode are both reported as a read error.
        if (file_->ReadAt(0, raw, sizeof raw) != sizeof raw ||
            !TDbfHeader::DecodeFrom(std::string_view(raw, sizeof raw), header_)) {
            Fail("Error on Read of file %s");
        }
        if (!IsAcceptedDbfVersion(header_.version)) {
            char reason[48];
            std::snprintf(reason, sizeof reason, "unknown version byte 0x%02X", header_.version);
            Refuse(reason);
        }
        // The key must match the header's encryption byte both ways: no key for an enciphered
        // file, no key for a plain one.
        if (header_.encrypted != 0 && encryptionKey.empty()) {
            throw EDbfEncryption(
                FormatMessage("No Password for encrypted file %s", fileName_.c_str()));
        }
        if (header_.encrypted == 0 && !encryptionKey.empty()) {
            throw EDbfEncryption(
                FormatMessage("A Password is included for unencrypted file %s", fileName_.c_str()));
        }
        // Set before ReadDescriptors, which uses it to check the key.
        encrypted_ = !encryptionKey.empty();
        readKey_.assign(encryptionKey);
        writeKey_.assign(encryptionKey);
        // Refused here because RecountFromSize and ForEachRecord divide by this length.
        if (header_.recordLength == 0) Refuse("the record length is 0");
        // The masks are sized to the record length, so they are built only after the header is
        // read.
        UpdateCipherMasks();
        ReadDescriptors();
        ReadLongNames();
        RecountFromSize();
        // The seen count and stamp start from this open, so RefreshHeader reports only later
        // changes.
        seenCount_ = count_;
        seenStamp_ = header_.changeStamp;
        changedByOthers_ = false;
        headerDirty_ = false;
        const size_t length = header_.recordLength;
        // One byte past the record: WriteRecordBytes puts the end mark at scratch_[length].
        record_.assign(length + 1, ' ');
        old_.assign(length + 1, ' ');
        scratch_.assign(length + 1, ' ');
        changed_.assign(fields_.size(), 0);
        modified_ = false;
        // Rebinds the view, since assign may have moved record_'s storage.
        current_ = TDbfRecordView(*this, record_.data(), true);
        memo_.reset();
        GoBeforeFirst();
    } catch (...) {
        file_->Close();
        file_.reset();
        fields_.clear();
        throw;
    }
}

void TDbfRecordFile::Refuse(const std::string& reason) const {
    throw EDbfInvalidHeader(FormatMessage("Table Header for %s is invalid", fileName_.c_str()),
                            reason);
}

namespace {

// Type letters whose values the engine reads. '0' is Visual FoxPro's hidden
// null-flags field. Variable-length (V, Q, W) and dBase 7 types are not read.
// Older tables may carry other letters (FoxPro 2's P picture fields), whose
// bytes are read as they stand; a type byte that is no letter is garbage.
bool IsKnownFieldType(char type, bool visualFox) {
    // Tables that are not Visual FoxPro accept any ASCII letter; Visual FoxPro tables accept only
    // the listed letters and '0'.
    if (!visualFox) return (type >= 'A' && type <= 'Z') || (type >= 'a' && type <= 'z');
    switch (type) {
        case 'C':
        case 'N':
        case 'F':
        case 'D':
        case 'L':
        case 'M':
        case 'B':
        case 'G':
            return true;
        case 'I':
        case 'Y':
        case 'T':
        case 'P':
        case '0':
            return true;
        default:
            return false;
    }
}

// Printable non-blank bytes show as themselves and others in hex, such as 0x07, for error
// messages.
std::string TypeText(char type) {
    const auto c = static_cast<unsigned char>(type);
    if (c > 0x20 && c < 0x7F) return std::string(1, type);
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

}  // namespace

void TDbfRecordFile::ReadDescriptors() {
    const bool visualFox = IsVisualFoxVersion(header_.version);
    const int extra = visualFox ? kBacklinkSize : 0;
    // The area excludes the 32-byte header and the terminator byte, plus the backlink for Visual
    // FoxPro. A header length of 97 in another table gives a 64-byte area.
    const int areaSize = static_cast<int>(header_.headerLength) - 33 - extra;
    if (areaSize < static_cast<int>(TDbfField::kDescriptorSize)) {
        Refuse("the header length " + std::to_string(header_.headerLength) +
               " leaves no room for field descriptors");
    }
    // The area and the byte after it, where the terminator belongs.
    std::string area(static_cast<size_t>(areaSize) + 1, '\0');
    // One byte more than the area is read, so the byte where the terminator belongs is checked
    // without another read.
    file_->ReadExactAt(TDbfHeader::kSize, area.data(), area.size());
    const char after = area.back();
    area.pop_back();
    // Only the area is deciphered; the byte after it is compared as stored.
    DbfCipher(readKey_, area.data(), area.size());

    fields_.clear();
    // Field bytes start at 1 because byte 0 of each record holds the deletion flag.
    int position = 1;
    bool terminated = false;
    for (size_t at = 0; at + TDbfField::kDescriptorSize <= area.size();
         at += TDbfField::kDescriptorSize) {
        // A terminator at the start of a slot ends the list, even when the area has room for more
        // slots.
        if (area[at] == kTerminator) {
            terminated = true;
            break;
        }
        TDbfField field;
        TDbfField::DecodeDescriptor(std::string_view(area).substr(at, TDbfField::kDescriptorSize),
                                    field);
        field.position = position;
        field.ordinal = static_cast<int>(fields_.size()) + 1;
        field.SetVersion(header_.version);
        position += field.width;
        fields_.push_back(std::move(field));
    }
    // For an enciphered table, field widths that do not add up to exactly the record length are
    // reported as a wrong password.
    if (encrypted_ && position != header_.recordLength) {
        fields_.clear();
        throw EDbfEncryption(
            FormatMessage("Invalid Password for encrypted file %s", fileName_.c_str()));
    }
    // A terminator at the start of a trailing slot too short for a descriptor also counts as the
    // end of the list.
    if (!encrypted_ && !terminated && area.size() % TDbfField::kDescriptorSize != 0 &&
        area[area.size() - area.size() % TDbfField::kDescriptorSize] == kTerminator)
        terminated = true;
    if (!encrypted_ && !terminated && after != kTerminator) {
        fields_.clear();
        // A terminator further on: the descriptors go on past the header length.
        std::string more(TDbfField::kDescriptorSize * 64, '\0');
        const size_t got = file_->ReadAt(TDbfHeader::kSize + area.size() + 1, more.data(),
                                         more.size());
        more.resize(got);
        // Slots stay on the grid that starts at the area. If the checked byte ends 5 bytes into a
        // slot, the first slot in more starts kDescriptorSize − 5 bytes in.
        const size_t skew = (area.size() + 1) % TDbfField::kDescriptorSize;
        for (size_t at = skew == 0 ? 0 : TDbfField::kDescriptorSize - skew; at < more.size();
             at += TDbfField::kDescriptorSize) {
            if (more[at] == kTerminator) {
                // For the dBase IV version byte a terminator on the grid stops the search, and the
                // dBase 7 test below decides.
                if (header_.version == kDbase4Version) break;
                Refuse("the field descriptors run past the header length " +
                       std::to_string(header_.headerLength));
            }
        }
        // A dBase 7 header length is 69 plus a multiple of 48. Any other length falls through to
        // the missing-terminator refusal.
        if (header_.version == kDbase4Version && (header_.headerLength - 69) % 48 == 0) {
            Refuse("a dBase 7 table (48-byte field descriptors), a layout this program does "
                   "not read");
        }
        Refuse("no terminator (0x0D) after the field descriptors");
    }
    for (const TDbfField& field : fields_) {
        if (IsKnownFieldType(field.type, visualFox)) continue;
        const bool dbase7 =
            header_.version == kDbase4Version && (header_.headerLength - 69) % 48 == 0;
        // The name and type are copied before fields_ is cleared, because field refers into it.
        const std::string name = field.name;
        const std::string type = TypeText(field.type);
        fields_.clear();
        // The same dBase 7 test means an odd type letter in such a table is reported as the
        // layout, not as the field.
        if (dbase7) {
            Refuse("a dBase 7 table (48-byte field descriptors), a layout this program does "
                   "not read");
        }
        Refuse("field " + name + " has type " + type + ", which this program does not read");
    }
    // Visual FoxPro keeps one bit per nullable field, in field order, in the
    // hidden null-flags field (type '0').
    nullFlagsField_ = -1;
    if (visualFox) {
        // Bits count nullable fields only. With nullable A and C around a non-nullable B, A gets
        // bit 0 and C gets bit 1.
        int bit = 0;
        for (size_t i = 0; i < fields_.size(); ++i) {
            TDbfField& field = fields_[i];
            if (field.type == '0') {
                nullFlagsField_ = static_cast<int>(i);
            } else if ((field.flags & TDbfField::kFieldNullable) != 0) {
                field.nullBit = bit++;
            }
        }
        // Without a null-flags field no field can be null, so every bit number is cleared.
        if (nullFlagsField_ < 0) {
            for (TDbfField& field : fields_) field.nullBit = -1;
        }
    }
    // Every field must lie inside the record.
    if (fields_.empty()) Refuse("no field descriptors");
    // position is one past the last field byte. Widths adding up to 19 give position 20, which a
    // record length of 20 holds.
    if (position > header_.recordLength) {
        fields_.clear();
        Refuse("the fields take " + std::to_string(position) + " bytes, the record length is " +
               std::to_string(header_.recordLength));
    }
}

void TDbfRecordFile::ReadLongNames() {
    // Reset before the early returns, so a reopened table keeps no stale backlink.
    backlink_.clear();
    longNamesRead_ = false;
    // The container itself has a blank backlink; so have free tables.
    if (!IsVisualFoxVersion(header_.version) || (header_.flags & kFlagDatabase) != 0) return;
    char area[kBacklinkSize];
    // The backlink is the last 263 bytes of the header. Only the bytes actually read reach
    // DecodeBacklink.
    const size_t got = file_->ReadAt(header_.headerLength - kBacklinkSize, area, sizeof area);
    backlink_ = DecodeBacklink(std::string_view(area, got));
    if (backlink_.empty()) return;
    const std::string container = ContainerFilePath(fileName_, backlink_);
    std::vector<std::string> names;
    // A missing container, or a table it does not list, leaves longNamesRead_ false; FindLongField
    // then matches by prefix.
    if (container.empty() || !ReadContainerFieldNames(container, tableName_, names)) return;
    AssignLongNames(fields_, names);
    longNamesRead_ = true;
}

int TDbfRecordFile::FindLongField(std::string_view name) const {
    // Tables outside a container have no long names to match.
    if (backlink_.empty()) return -1;
    if (!longNamesRead_) return FieldByLongNamePrefix(fields_, name);
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!fields_[i].longName.empty() && SameFieldName(fields_[i].longName, name))
            return static_cast<int>(i);
    }
    return -1;
}

void TDbfRecordFile::UpdateCipherMasks() {
    readMask_ = TDbfCipherMask(readKey_, header_.recordLength);
    writeMask_ = TDbfCipherMask(writeKey_, header_.recordLength);
}

void TDbfRecordFile::RecountFromSize() {
    const int64_t size = file_->Size();
    // Example: size 1000, header 97 and record 50 give body 903 and 18 records. The 3 bytes left
    // over, such as the end mark, are ignored.
    const int64_t body = size - header_.headerLength;
    const int64_t count = body > 0 ? body / header_.recordLength : 0;
    // Capped one below INT32_MAX, so count_ + 1, which Go and Next use, cannot overflow.
    count_ = static_cast<int>(std::min<int64_t>(count, INT32_MAX - 1));
}

void TDbfRecordFile::Close() {
    if (!file_) return;
    std::exception_ptr failure;
    try {
        // Every lock held through this file is released first, since WriteHeader writes nothing
        // while the table lock is held.
        if (file_->IsOpen() && headerDirty_ && file_->ReadWrite()) {
            while (file_->Locked()) file_->Unlock();
            WriteHeader();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The cleanup runs even when the header write failed; that failure is rethrown only after the
    // state is reset.
    if (memo_) memo_->Close();
    memo_.reset();
    file_->Close();
    file_.reset();
    fields_.clear();
    headerDirty_ = false;
    count_ = 0;
    recNo_ = 0;
    readUnderLock_ = 0;
    eof_ = bof_ = true;
    if (failure) std::rethrow_exception(failure);
}

int TDbfRecordFile::FindField(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (SameFieldName(fields_[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

bool TDbfRecordFile::FieldIsNull(int index, const char* record) const {
    const TDbfField& field = fields_[static_cast<size_t>(index)];
    if (field.nullBit < 0 || nullFlagsField_ < 0) return false;
    const TDbfField& flags = fields_[static_cast<size_t>(nullFlagsField_)];
    // Example: nullBit 10 reads byte 1 of the flags field, bit 2.
    const int byte = field.nullBit / 8;
    // A bit beyond the flags field's width reads as not null.
    if (byte >= flags.width) return false;
    const auto bits = static_cast<unsigned char>(record[flags.position + byte]);
    return (bits >> (field.nullBit % 8) & 1) != 0;
}

void TDbfRecordFile::SetFieldNull(int index, char* record, bool null) const {
    const TDbfField& field = fields_[static_cast<size_t>(index)];
    if (field.nullBit < 0 || nullFlagsField_ < 0) return;
    const TDbfField& flags = fields_[static_cast<size_t>(nullFlagsField_)];
    const int byte = field.nullBit / 8;
    if (byte >= flags.width) return;
    const auto bit = static_cast<unsigned char>(1u << (field.nullBit % 8));
    auto& bits = reinterpret_cast<unsigned char&>(record[flags.position + byte]);
    // Only this field's bit changes; the other bits in the byte are kept.
    bits = static_cast<unsigned char>(null ? bits | bit : bits & ~bit);
}

bool TDbfRecordFile::HasMemoFields() const {
    for (const auto& f : fields_) {
        // A 'B' field counts as memo only when its descriptor does not mark it binary.
        if (f.type == 'M' || f.type == 'G' || (f.type == 'B' && !f.binary)) return true;
    }
    return false;
}

void TDbfRecordFile::NoteFieldChanged(int index) {
    // An index out of range marks no field but still marks the record modified.
    if (index >= 0 && static_cast<size_t>(index) < changed_.size())
        changed_[static_cast<size_t>(index)] = 1;
    modified_ = true;
}

void TDbfRecordFile::ClearChanges() {
    std::fill(changed_.begin(), changed_.end(), 0);
    modified_ = false;
}

// ---- reading -------------------------------------------------------------

void TDbfRecordFile::ReadRecordInto(int recNo, char* buffer) const {
    const size_t length = header_.recordLength;
    if (file_->ReadAt(RecordOffset(recNo), buffer, length) != length)
        Fail("Error on Read of file %s");
    // The bytes are deciphered in place after the read.
    readMask_.Apply(buffer, buffer, length);
}

bool TDbfRecordFile::Go(int recNo) {
    if (!Active()) Fail("Error on Read of file %s");
    // A number past the known count triggers a re-read first, so records appended by other
    // programs become reachable.
    if (recNo > count_) RefreshHeader();
    if (recNo == count_ + 1) {
        recNo_ = count_ + 1;
        eof_ = true;
        bof_ = count_ == 0;
        return false;
    }
    if (recNo < 1 || recNo > count_) {
        throw EDbfError(
            FormatMessage("Record number %d is not in table %s", recNo, fileName_.c_str()));
    }
    // Reading into scratch_ first leaves record_, old_ and the position untouched if the read
    // throws.
    ReadRecordInto(recNo, scratch_.data());
    std::memcpy(record_.data(), scratch_.data(), header_.recordLength);
    std::memcpy(old_.data(), scratch_.data(), header_.recordLength);
    recNo_ = recNo;
    eof_ = bof_ = false;
    ClearChanges();
    // Recorded so that ReRead can skip the read while the table lock stays held.
    readUnderLock_ = TableLocked() ? recNo : 0;
    return true;
}

void TDbfRecordFile::GoBeforeFirst() {
    recNo_ = 0;
    bof_ = true;
    eof_ = count_ == 0;
}

bool TDbfRecordFile::First() {
    // An empty count is re-read first, because another program may have appended since.
    if (count_ == 0) RefreshHeader();
    if (count_ == 0) {
        GoBeforeFirst();
        return false;
    }
    return Go(1);
}

bool TDbfRecordFile::Last() {
    if (count_ == 0) RefreshHeader();
    if (count_ == 0) {
        GoBeforeFirst();
        return false;
    }
    return Go(count_);
}

bool TDbfRecordFile::Next() {
    // Past the end stays there; before the first record goes to record 1.
    if (eof_ && recNo_ > 0) return false;
    return Go(recNo_ + 1);
}

bool TDbfRecordFile::Prior() {
    if (recNo_ <= 1) {
        recNo_ = 0;
        bof_ = true;
        eof_ = count_ == 0;
        return false;
    }
    // From count + 1 after end-of-file this lands on the last record. The min also covers a count
    // that shrank after a refresh.
    return Go(std::min(recNo_ - 1, count_));
}

void TDbfRecordFile::ReRead() {
    if (recNo_ < 1 || recNo_ > count_) return;
    // Read under our table lock and not changed since: nobody else can have
    // written it, the file holds these bytes.
    if (readUnderLock_ == recNo_ && TableLocked() &&
        std::memcmp(record_.data(), old_.data(), header_.recordLength) == 0) {
        ClearChanges();
        return;
    }
    // Otherwise the record is read again, which also resets old_ and the change marks.
    Go(recNo_);
}

void TDbfRecordFile::ForEachRecord(const RecordVisitor& visit, int from, int to) {
    if (!Active()) return;
    RefreshHeader();
    from = std::max(from, 1);
    to = std::min(to, count_);
    if (from > to) return;
    // Example: a record length of 100 allows 2621 records per read, but a range of 10 records
    // allocates and reads just 10.
    const size_t length = header_.recordLength;
    // No larger than the records asked for: short scans of small tables are
    // common (lookups, row lists).
    const size_t perChunk =
        std::min(std::max<size_t>(1, kScanChunkBytes / length), static_cast<size_t>(to - from) + 1);
    std::vector<char> chunk(perChunk * length);
    for (int first = from; first <= to;) {
        const size_t want = std::min<size_t>(perChunk, static_cast<size_t>(to - first) + 1);
        // Only whole records count, so a partial record at the end of the file is dropped.
        const size_t got = file_->ReadAt(RecordOffset(first), chunk.data(), want * length) / length;
        for (size_t i = 0; i < got; ++i) {
            char* rec = chunk.data() + i * length;
            readMask_.Apply(rec, rec, length);
            if (!visit(first + static_cast<int>(i), std::string_view(rec, length))) return;
        }
        if (got < want) return;  // the file was cut meanwhile
        first += static_cast<int>(got);
    }
}

// ---- writing -------------------------------------------------------------

void TDbfRecordFile::BlankRecord() {
    BlankRecordBuffer(fields_.data(), FieldCount(), record_.data(), header_.recordLength);
    ClearChanges();
}

void TDbfRecordFile::WriteRecordBytes(int recNo, const char* record, bool withEof) {
    const size_t length = header_.recordLength;
    // Enciphers into scratch_, so after a write scratch_ holds the stored bytes, not a record
    // read.
    writeMask_.Apply(record, scratch_.data(), length);
    scratch_[length] = kEofMark;
    // The end mark is written only by appends, directly after the new last record.
    file_->WriteAt(RecordOffset(recNo), scratch_.data(), withEof ? length + 1 : length);
}

void TDbfRecordFile::LockHeaderForAppend(bool& locked) {
    locked = false;
    // An exclusive open or a held table lock needs no header lock.
    if (!file_->Shared() || TableLocked()) return;
    // Another region of ours (a record lock) rules the header lock out: one
    // region per open file.
    if (file_->Locked()) Fail("Can not Lock file %s");
    const TLockRegion region = HeaderLockRegion(protocol_);
    // 100 tries 50 ms apart means about five seconds before "Can not Lock" is raised.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (file_->Lock(region.offset, region.length)) {
            locked = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Fail("Can not Lock file %s");
}

void TDbfRecordFile::AfterWrite() {
    if (autoFlush) FlushFiles();
}

int TDbfRecordFile::Append() {
    if (!Active() || !file_->ReadWrite()) Fail("Error writing to %s");
    bool locked;
    LockHeaderForAppend(locked);
    int recNo;
    try {
        RefreshHeader();
        // Clears the deletion flag, so a new record is never stored as deleted.
        record_[0] = ' ';
        // The number comes from the count just re-read while holding the header lock.
        recNo = count_ + 1;
        // Observers hear of the write before the bytes go to the file.
        for (TRecordObserver* observer : observers_) observer->RecordWriting(recNo);
        WriteRecordBytes(recNo, record_.data(), true);
        count_ = recNo;
        headerDirty_ = true;
        // Under the table lock this write is deferred to UnlockTable.
        WriteHeader();
    } catch (...) {
        // The header lock is released on failure too, then the error propagates.
        if (locked) file_->Unlock();
        throw;
    }
    if (locked) file_->Unlock();
    recNo_ = recNo;
    readUnderLock_ = 0;
    eof_ = bof_ = false;
    // The written bytes become the baseline for later change checks.
    std::memcpy(old_.data(), record_.data(), header_.recordLength);
    ClearChanges();
    const std::string_view rec(record_.data(), header_.recordLength);
    for (TRecordObserver* observer : observers_) observer->RecordAppended(recNo, rec);
    AfterWrite();
    return recNo;
}

void TDbfRecordFile::Update(int recNo) {
    if (!Active() || !file_->ReadWrite()) Fail("Error writing to %s");
    // Under our table lock nobody else writes: the header was read when the
    // lock was taken.
    if (!TableLocked()) RefreshHeader();
    if (recNo < 1 || recNo > count_) {
        // A number outside 1..count appends the current buffer instead.
        Append();
        return;
    }
    std::vector<char> before;
    // For a record other than the current one, the stored bytes are read first, so observers get
    // its real old contents rather than old_.
    if (recNo != recNo_) {
        before.resize(header_.recordLength);
        ReadRecordInto(recNo, before.data());
    }
    for (TRecordObserver* observer : observers_) observer->RecordWriting(recNo);
    WriteRecordBytes(recNo, record_.data(), false);
    headerDirty_ = true;
    WriteHeader();
    const size_t length = header_.recordLength;
    const std::string_view oldRec = before.empty() ? std::string_view(old_.data(), length)
                                                   : std::string_view(before.data(), length);
    const std::string_view newRec(record_.data(), length);
    for (TRecordObserver* observer : observers_) observer->RecordUpdated(recNo, oldRec, newRec);
    // Only the current record's baseline and change marks are reset.
    if (recNo == recNo_) {
        std::memcpy(old_.data(), record_.data(), length);
        ClearChanges();
    }
    AfterWrite();
}

void TDbfRecordFile::MarkDeleted() {
    // Checked here because Update would append when the number is out of range.
    if (recNo_ < 1 || recNo_ > count_) {
        throw EDbfError(
            FormatMessage("Record number %d is not in table %s", recNo_, fileName_.c_str()));
    }
    record_[0] = '*';
    Update(recNo_);
}

void TDbfRecordFile::Recall() {
    if (recNo_ < 1 || recNo_ > count_) {
        throw EDbfError(
            FormatMessage("Record number %d is not in table %s", recNo_, fileName_.c_str()));
    }
    record_[0] = ' ';
    Update(recNo_);
}

// ---- header --------------------------------------------------------------

void TDbfRecordFile::WriteHeader() {
    // While the table lock is held the write waits for UnlockTable, which calls WriteHeaderNow.
    if (TableLocked()) return;
    WriteHeaderNow();
}

void TDbfRecordFile::WriteHeaderNow() {
    // Nothing is written unless a write since the last header write set headerDirty_.
    if (!Active() || !file_->ReadWrite() || !headerDirty_) return;
    const THeaderClock clock = HeaderClockNow();
    // The year is kept modulo 100, so 2025 is stored as 25.
    header_.year = static_cast<uint8_t>(clock.year % 100);
    header_.month = static_cast<uint8_t>(clock.month);
    header_.day = static_cast<uint8_t>(clock.day);
    header_.recordCount = static_cast<uint32_t>(count_);
    header_.encrypted = encrypted_ ? 1 : 0;
    header_.changeStamp = clock.stamp;
    header_.userId = userId;
    // Only the three kept flag bits survive; other bits read from the file are cleared.
    header_.flags &= kFlagStructuralIndex | kFlagMemo | kFlagDatabase;
    char raw[TDbfHeader::kSize];
    header_.EncodeTo(raw);
    file_->WriteAt(0, raw, sizeof raw);
    headerDirty_ = false;
    // Our own stamp and count become the seen ones, so RefreshHeader does not report this write as
    // another program's.
    seenStamp_ = header_.changeStamp;
    seenCount_ = count_;
}

bool TDbfRecordFile::RefreshHeader() {
    // In an exclusive open nobody else can change the file, so nothing is re-read.
    if (!Active() || !file_->Shared()) return false;
    char raw[TDbfHeader::kSize];
    TDbfHeader disk;
    if (file_->ReadAt(0, raw, sizeof raw) != sizeof raw ||
        !TDbfHeader::DecodeFrom(std::string_view(raw, sizeof raw), disk)) {
        Fail("Error on Read of file %s");
    }
    // The layout is ours to keep; take what other writers maintain.
    header_.year = disk.year;
    header_.month = disk.month;
    header_.day = disk.day;
    header_.recordCount = disk.recordCount;
    header_.changeStamp = disk.changeStamp;
    header_.userId = disk.userId;
    // The count comes from the file size, not from the recordCount just copied.
    RecountFromSize();
    // Either a different count or a different stamp counts as a change by another program.
    const bool changed = count_ != seenCount_ || disk.changeStamp != seenStamp_;
    if (changed) {
        changedByOthers_ = true;
        seenCount_ = count_;
        seenStamp_ = disk.changeStamp;
    }
    return changed;
}

void TDbfRecordFile::SetHeaderFlag(uint8_t flag, bool on) {
    const uint8_t flags = on ? (header_.flags | flag) : (header_.flags & ~flag);
    // Nothing is written when the bit already has the asked value or the file is not writable.
    if (flags == header_.flags || !Active() || !file_->ReadWrite()) return;
    header_.flags = flags;
    headerDirty_ = true;
    WriteHeader();
}

void TDbfRecordFile::FlushFiles() {
    if (!Active()) return;
    file_->Flush();
    if (memo_) memo_->Flush();
}

// ---- locks ---------------------------------------------------------------

bool TDbfRecordFile::LockTable() {
    if (!Active()) return false;
    const TLockRegion region = TableLockRegion(protocol_);
    if (!file_->Lock(region.offset, region.length)) return false;
    // The header is re-read only when this is the sole lock held, not on nested locks.
    if (file_->LockCount() == 1) {
        // What others wrote before the lock, once; while it is held the
        // writes here need not look again.
        try {
            RefreshHeader();
        } catch (...) {
            // The table lock is released if the re-read fails, so a failed LockTable holds
            // nothing.
            file_->Unlock();
            throw;
        }
    }
    return true;
}

bool TDbfRecordFile::TableLocked() const {
    if (!file_) return false;
    const TLockRegion region = TableLockRegion(protocol_);
    return file_->IsLocked(region.offset, region.length);
}

void TDbfRecordFile::UnlockTable() {
    if (!TableLocked()) return;
    // With nested locks only the last unlock writes the deferred header.
    if (file_->LockCount() == 1) {
        readUnderLock_ = 0;
        // The header write held back while the table was locked happens
        // now, before other programs can look.
        WriteHeaderNow();
        file_->Unlock();
        // Re-read after the unlock so the count and the seen stamp match the file.
        RefreshHeader();
    } else {
        file_->Unlock();
    }
}

bool TDbfRecordFile::LockRecord(int recNo) {
    if (!Active()) return false;
    // Our table lock holds every record (UnlockRecord leaves it alone).
    if (TableLocked()) return true;
    // The region depends on the protocol, indexOpen and the header and record lengths.
    const TLockRegion region =
        RecordLockRegion(protocol_, recNo, indexOpen, header_.headerLength, header_.recordLength);
    return file_->Lock(region.offset, region.length);
}

void TDbfRecordFile::UnlockRecord() {
    // Under the table lock, record locks were granted without a region of their own, so none is
    // released.
    if (Active() && file_->Locked() && !TableLocked()) file_->Unlock();
}

void TDbfRecordFile::AddObserver(TRecordObserver* observer) {
    // Adding an observer twice has no effect.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void TDbfRecordFile::RemoveObserver(TRecordObserver* observer) {
    // Removes every occurrence of observer; one that was never added is ignored.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}
