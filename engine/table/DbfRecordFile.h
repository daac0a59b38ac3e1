#pragma once
// One open table file: the header and field descriptors, the current record
// and its position, reading, appending and rewriting records, the header
// writes that other programs sharing the file rely on (count, date, change
// stamp), byte-range locks, the memo file, encryption, and the pack, zap and
// key-change operations the dataset builds on.
//
// The record layer works on stored bytes: text is whatever the table holds
// (OEM when the dataset translates). Records in the buffers are always
// deciphered. Errors raise EDbfError (EDbfEncryption for key problems) with
// the full file name; a refused lock returns false.
//
// Record numbers are 1-based. The count comes from the file size. In shared
// mode the header is re-read before appends and updates, before reads past
// the known end, and after the table lock is released; a count or change
// stamp that differs from the last one seen sets ChangedByOthers().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file/DbfCipher.h"
#include "engine/table/DbfField.h"
#include "engine/table/DbfHeader.h"
#include "engine/table/DbfRecordView.h"
#include "engine/file/DiskFile.h"
#include "engine/file/LockProtocol.h"
#include "engine/memo/MemoFile.h"

class TRecordObserver;

class TDbfRecordFile {
public:
    TDbfRecordFile();
    ~TDbfRecordFile();  // writes a pending header, closes the files
    TDbfRecordFile(const TDbfRecordFile&) = delete;
    TDbfRecordFile& operator=(const TDbfRecordFile&) = delete;

    // Opens path (".DBF" added when it has no extension, made absolute,
    // matched ignoring case). With a key the table must be enciphered under it.
    // Positions before the first record.
    void Open(const std::string& path, bool shared, bool readWrite,
              std::string_view encryptionKey = {}, TLockProtocol protocol = TLockProtocol::Default);
    void Close();
    bool Active() const { return file_ && file_->IsOpen(); }

    const std::string& FileName() const { return fileName_; }
    const std::string& TableName() const { return tableName_; }
    bool Shared() const { return file_ && file_->Shared(); }
    bool ReadWrite() const { return file_ && file_->ReadWrite(); }
    bool Encrypted() const { return encrypted_; }
    TLockProtocol LockProtocol() const { return protocol_; }

    // Settings the dataset passes on.
    bool translateASCII = true;  // reported to the expression language only
    bool autoFlush = false;      // flush after every record write
    int32_t userId = 0;          // written into the header
    bool indexOpen = false;      // selects the Default protocol's record lock region

    // Structure.
    const TDbfHeader& Header() const { return header_; }
    uint8_t Version() const { return header_.version; }
    int HeaderLength() const { return header_.headerLength; }
    int RecordLength() const { return header_.recordLength; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const TDbfField& Field(int index) const { return fields_[static_cast<size_t>(index)]; }
    const std::vector<TDbfField>& Fields() const { return fields_; }
    // Case-insensitive, trailing blanks ignored; -1 when missing.
    int FindField(std::string_view name) const;
    // Tables of a Visual FoxPro database container (DbfContainer.h): the
    // container named in the backlink area ("" for other tables) and whether
    // it was there to give the fields their long names.
    const std::string& Backlink() const { return backlink_; }
    bool LongNamesRead() const { return longNamesRead_; }
    // A field by long name (case-insensitive): the name the container gives
    // it, or, when the container is not there, the only field whose
    // 10-character name the long name begins with. -1 otherwise and for
    // tables of no container.
    int FindLongField(std::string_view name) const;
    bool HasMemoFields() const;
    // Visual FoxPro's null flags: true when field index may hold null and
    // holds it in record (the table's record-length buffer).
    bool FieldIsNull(int index, const char* record) const;
    // Sets or clears the null flag of a nullable field in record; no effect
    // on other fields.
    void SetFieldNull(int index, char* record, bool null) const;

    // Position.
    int RecordCount() const { return count_; }
    int RecNo() const { return recNo_; }
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }

    // Reads record n into the current buffer. n = count + 1 sets end-of-file
    // and returns false; other n outside 1..count raise
    // "Record number %d is not in table %s". A failed read leaves buffer and
    // position unchanged.
    bool Go(int recNo);
    bool First();
    bool Last();
    bool Next();
    bool Prior();
    // Reads the current record again (another user may have changed it);
    // not needed, and skipped, when it was read under our table lock and
    // not changed here since.
    void ReRead();
    void GoBeforeFirst();

    // Buffers: the current record (deletion flag at byte 0) and the record as
    // it was read or last written.
    char* Record() { return record_.data(); }
    const char* Record() const { return record_.data(); }
    const char* OldRecord() const { return old_.data(); }
    TDbfRecordView& Current() { return current_; }
    bool Deleted() const { return record_[0] == '*'; }
    bool Modified() const { return modified_; }
    bool FieldChanged(int index) const { return changed_[static_cast<size_t>(index)] != 0; }
    void NoteFieldChanged(int index);
    void ClearChanges();

    // A new record in the buffer: blanks, numbers 0, binary fields zero.
    void BlankRecord();
    // Writes the buffer as a new last record (followed by 0x1A) and makes it
    // current; returns its number.
    int Append();
    // Rewrites record n from the buffer; an n outside 1..count appends.
    void Update(int recNo);
    // Set or clear the deletion flag of the current record and rewrite it.
    void MarkDeleted();
    void Recall();

    // Reads record n (deciphered) into buffer without moving.
    // REQUIRES: 1 <= n <= RecordCount(), buffer holds RecordLength() bytes.
    void ReadRecordInto(int recNo, char* buffer) const;
    // Calls visit(recNo, record) for records from..to (clamped to the count)
    // in physical order, reading many records per system call; records are
    // deciphered, the view is valid during the call only. visit returns false
    // to stop. The current record does not move.
    using RecordVisitor = std::function<bool(int recNo, std::string_view record)>;
    void ForEachRecord(const RecordVisitor& visit, int from = 1, int to = INT32_MAX);

    // Header. WriteHeader writes when the file is writable and something was
    // written since the last header write; under our table lock it waits for
    // the unlock. MarkHeaderDirty forces the next write.
    void MarkHeaderDirty() { headerDirty_ = true; }
    void WriteHeader();
    // Re-reads header and count (shared mode); true when another program
    // changed the table since we last looked.
    bool RefreshHeader();
    bool ChangedByOthers() const { return changedByOthers_; }
    // Sets or clears a flag bit of header byte 28 (kFlagStructuralIndex...)
    // and rewrites the header when that changed it and the file is writable.
    void SetHeaderFlag(uint8_t flag, bool on);
    void ClearChangedByOthers() { changedByOthers_ = false; }
    // Flushes the table and memo files.
    void FlushFiles();

    // Byte-range locks of the lock protocol (counted only when exclusive).
    // The table lock covers every record: a record lock asked for under it
    // is granted without a lock of its own, and record writes under it
    // neither re-read the header (read once when the lock is taken) nor
    // write it (once at the unlock).
    bool LockTable();
    void UnlockTable();
    bool TableLocked() const;
    bool LockRecord(int recNo);
    void UnlockRecord();

    // Observers are told after each append and update (index maintenance).
    void AddObserver(TRecordObserver* observer);
    void RemoveObserver(TRecordObserver* observer);

    // Memo data of field index (M, B, G) in a record buffer; empty for no memo.
    std::string ReadMemo(int index, const char* record);
    // Stores data in the memo file and its block number into the field.
    void WriteMemo(int index, char* record, std::string_view data);
    // The memo file, opened on first use. "File %s could not be found" when
    // the table needs one and it is missing.
    TMemoFile& Memo();
    // The memo file's name beside this table ("" when the table has none).
    std::string MemoFileName() const;

    // Removes deleted records (needs an exclusive open: "%s requires full
    // access to file %s" with "Pack"). progress(done, total) is called at the
    // start, after each record and at the end. Returns the number removed.
    // Memo blocks of removed records stay in the memo file.
    int Pack(const std::function<void(int done, int total)>& progress = {});
    // Removes every record and empties the memo file ("Zap" when shared).
    void Zap();
    // Re-enciphers records, memos and descriptors under key (empty: plain).
    // "%s requires full access to file %s" with "SetPassword" when shared.
    void SetPassword(std::string_view key);

private:
    friend class TDbfRecordView;

    int64_t RecordOffset(int recNo) const {
        return static_cast<int64_t>(header_.headerLength) +
               static_cast<int64_t>(recNo - 1) * header_.recordLength;
    }
    void WriteHeaderNow();
    void ReadDescriptors();
    void ReadLongNames();
    void RecountFromSize();
    void UpdateCipherMasks();
    void LockHeaderForAppend(bool& locked);
    void WriteRecordBytes(int recNo, const char* record, bool withEof);
    void AfterWrite();
    void CloseQuietly() noexcept;
    [[noreturn]] void Fail(const char* format) const;
    // "Table Header for %s is invalid", with the reason for tools to show.
    [[noreturn]] void Refuse(const std::string& reason) const;
    bool MemoKind(TMemoKind& kind, std::string& name) const;

    std::unique_ptr<TDiskFile> file_;
    std::string fileName_;
    std::string tableName_;
    TDbfHeader header_;
    std::vector<TDbfField> fields_;
    int nullFlagsField_ = -1;
    std::string backlink_;
    bool longNamesRead_ = false;
    TLockProtocol protocol_ = TLockProtocol::Default;
    std::string readKey_;
    std::string writeKey_;
    bool encrypted_ = false;
    TDbfCipherMask readMask_;
    TDbfCipherMask writeMask_;

    int count_ = 0;
    int recNo_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    std::vector<char> record_;
    std::vector<char> old_;
    std::vector<char> scratch_;
    std::vector<uint8_t> changed_;
    bool modified_ = false;
    TDbfRecordView current_;

    bool headerDirty_ = false;
    uint32_t seenStamp_ = 0;
    int seenCount_ = 0;
    // The current record as read while our table lock was held (0: not).
    int readUnderLock_ = 0;
    bool changedByOthers_ = false;

    std::vector<TRecordObserver*> observers_;
    std::unique_ptr<TMemoFile> memo_;
};
