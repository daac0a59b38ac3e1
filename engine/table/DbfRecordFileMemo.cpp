// The memo side of a table and the change of its key.
#include <cstring>
#include <filesystem>

#include "engine/file/DbfCipher.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/base/Exception.h"
#include "engine/text/FileNameCase.h"
#include "engine/base/MessageFormat.h"

// Picks the memo format and file name from the header's version byte; the name is the table's file
// name with .fpt or .dbt. It returns false only for the three Visual FoxPro versions, when the
// memo flag is clear and no .fpt file exists. Every other version reports a memo file even if none
// is on disk.
bool TDbfRecordFile::MemoKind(TMemoKind& kind, std::string& name) const {
    const std::string fpt = SiblingFileName(fileName_, ".fpt");
    const std::string dbt = SiblingFileName(fileName_, ".dbt");
    switch (header_.version) {
        case 0xF5:
            kind = TMemoKind::Fpt;
            name = fpt;
            return true;
        case kVisualFoxVersion:
        case kVisualFoxAutoIncVersion:
        case kVisualFox9Version: {
            // Some writers leave the memo flag clear beside an existing file.
            kind = TMemoKind::Fpt;
            name = fpt;
            std::error_code ec;
            // An error while checking the disk counts as the file not existing, because exists
            // with an error_code returns false and ec is not inspected.
            return (header_.flags & kFlagMemo) != 0 || std::filesystem::exists(fpt, ec);
        }
        case 0x83:
            kind = TMemoKind::Dbt3;
            name = dbt;
            return true;
        case 0x8B:
            kind = TMemoKind::Dbt4;
            name = dbt;
            return true;
        default: {
            // A table marked as having no memo file: use one that lies beside it.
            std::error_code ec;
            // For any other version, an .fpt file beside the table wins; otherwise the Dbt3 kind
            // with the .dbt name is reported even when that file does not exist.
            if (std::filesystem::exists(fpt, ec)) {
                kind = TMemoKind::Fpt;
                name = fpt;
            } else {
                kind = TMemoKind::Dbt3;
                name = dbt;
            }
            return true;
        }
    }
}

// Empty string when MemoKind reports no memo file.
std::string TDbfRecordFile::MemoFileName() const {
    TMemoKind kind;
    std::string name;
    return MemoKind(kind, name) ? name : std::string();
}

// Opens the memo file on first use and caches it in memo_, so later calls return the same object.
// It takes the table's shared and read-write modes, its protocol and both cipher keys. Code that
// changes the keys must therefore also set them on the cached object.
TMemoFile& TDbfRecordFile::Memo() {
    if (memo_) return *memo_;
    if (!Active()) Fail("Error on Read of file %s");
    TMemoKind kind;
    std::string name;
    if (!MemoKind(kind, name)) {
        // Only the Visual FoxPro branch of MemoKind can fail, so the message names the .fpt file.
        throw EDbfError(FormatMessage("File %s could not be found",
                                      SiblingFileName(fileName_, ".fpt").c_str()));
    }
    auto memo = TMemoFile::Make(kind, name);
    memo->Open(file_->Shared(), file_->ReadWrite(), protocol_);
    memo->SetKeys(readKey_, writeKey_);
    memo_ = std::move(memo);
    return *memo_;
}

std::string TDbfRecordFile::ReadMemo(int index, const char* record) {
    // Block 0 means the field holds no memo, and the memo file is then not opened at all.
    const int64_t block = GetFieldBlock(Field(index), record, tableName_);
    if (block == 0) return {};
    return Memo().Read(block, Field(index).type == 'G');
}

void TDbfRecordFile::WriteMemo(int index, char* record, std::string_view data) {
    const TDbfField& field = Field(index);
    if (field.type != 'M' && field.type != 'B' && field.type != 'G') {
        throw EDbfError(FormatMessage("Field %s is the incorrect type", field.name.c_str()));
    }
    int64_t oldBlock = 0;
    // A field whose text is not a valid block number counts as block 0, so the data goes to new
    // space instead of failing the write.
    try {
        oldBlock = GetFieldBlock(field, record, tableName_);
    } catch (const EDbfError&) {
        // Garbage in the field: the memo goes to new space.
    }
    // Empty data stores block 0 without opening the memo file. Otherwise Write gets the old block
    // and returns the block where the data now starts, and the field stores that as a number.
    const int64_t block = data.empty() ? 0 : Memo().Write(oldBlock, data);
    PutFieldNumber(field, record, static_cast<double>(block));
    // Flushes only when a memo file is open; empty data on a table with no open memo never opens
    // one.
    if (autoFlush && memo_) memo_->Flush();
}

// Re-enciphers the table from the current key to key. During the pass readKey_ stays the old key
// and writeKey_ holds the new one; both become the new key at the end. The table must be open with
// exclusive access.
void TDbfRecordFile::SetPassword(std::string_view key) {
    readUnderLock_ = 0;
    if (!Active() || file_->Shared()) {
        throw EDbfError(
            FormatMessage("%s requires full access to file %s", "SetPassword", fileName_.c_str()));
    }
    // Nothing to do when key is already the current key, or when an unencrypted table is given an
    // empty key.
    if (encrypted_ ? key == readKey_ : key.empty()) return;
    writeKey_.assign(key);
    UpdateCipherMasks();
    const bool memos = HasMemoFields();
    if (memo_) memo_->SetKeys(readKey_, writeKey_);

    // Records and their memos, in physical order.
    std::vector<char> buffer(header_.recordLength);
    for (int recNo = 1; recNo <= count_; ++recNo) {
        ReadRecordInto(recNo, buffer.data());
        if (memos) {
            for (int i = 0; i < FieldCount(); ++i) {
                const TDbfField& field = fields_[static_cast<size_t>(i)];
                // Only M, G and non-binary B fields are treated as holding memo blocks here.
                if (field.type != 'M' && field.type != 'G' && !(field.type == 'B' && !field.binary))
                    continue;
                int64_t block = 0;
                try {
                    block = GetFieldBlock(field, buffer.data(), tableName_);
                } catch (const EDbfError&) {
                }
                if (block == 0) continue;
                TMemoFile& memo = Memo();
                memo.SetKeys(readKey_, writeKey_);
                std::string data;
                try {
                    data = memo.Read(block, field.type == 'G');
                } catch (const EDbfError&) {
                    continue;  // a damaged memo stays as it is; the rest must not stop halfway
                }
                // Write may place the data at another block; the record's field is rewritten only
                // in that case.
                const int64_t newBlock = memo.Write(block, data);
                if (newBlock != block)
                    PutFieldNumber(field, buffer.data(), static_cast<double>(newBlock));
            }
        }
        // Every record is written back, whether or not it has memos, so each one passes through
        // the key state set above.
        WriteRecordBytes(recNo, buffer.data(), false);
    }

    // The descriptor area.
    const int extra = IsVisualFoxVersion(header_.version) ? kBacklinkSize : 0;
    std::string area(static_cast<size_t>(header_.headerLength - 33 - extra), '\0');
    file_->ReadExactAt(TDbfHeader::kSize, area.data(), area.size());
    // Running the bytes through the cipher with the old key and then with the new one re-keys them
    // in place.
    DbfCipher(readKey_, area.data(), area.size());
    DbfCipher(writeKey_, area.data(), area.size());
    file_->WriteAt(TDbfHeader::kSize, area.data(), area.size());

    // Only now do both keys match, and ReRead reloads the table state under the new key.
    readKey_ = writeKey_;
    UpdateCipherMasks();
    encrypted_ = !writeKey_.empty();
    if (memo_) memo_->SetKeys(readKey_, writeKey_);
    headerDirty_ = true;
    WriteHeader();
    ReRead();
}
