// Removing records: pack (deleted ones) and zap (all of them).
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/file/DbfCipher.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"

namespace {
constexpr size_t kPackChunkBytes = 256 * 1024;
}

// Removes the records whose deletion flag is '*' by sliding kept records down in place, one chunk
// at a time, and returns how many were removed. Memo data is not touched. progress gets (0, total)
// first, then (done, total) after each record, and (total, total) at the end.
int TDbfRecordFile::Pack(const std::function<void(int done, int total)>& progress) {
    readUnderLock_ = 0;
    if (!Active() || file_->Shared()) {
        throw EDbfError(
            FormatMessage("%s requires full access to file %s", "Pack", fileName_.c_str()));
    }
    const int total = count_;
    if (progress) progress(0, total);
    const size_t length = header_.recordLength;
    // Counts whole records per chunk, at least one. With 100-byte records that is 262144 / 100 =
    // 2621 records; records over 256 KB give one per chunk.
    const size_t perChunk = std::max<size_t>(1, kPackChunkBytes / length);
    std::vector<char> chunk(perChunk * length);
    std::vector<char> plain(length);
    int kept = 0;
    int done = 0;
    for (int first = 1; first <= total;) {
        const size_t want = std::min<size_t>(perChunk, static_cast<size_t>(total - first) + 1);
        const size_t got = file_->ReadAt(RecordOffset(first), chunk.data(), want * length) / length;
        if (got < want) Fail("Error on Read of file %s");
        // Kept records move down; the cipher does not depend on the record
        // number, so their stored bytes are written as they are.
        size_t outCount = 0;
        const int outFirst = kept + 1;
        for (size_t i = 0; i < got; ++i) {
            const char* stored = chunk.data() + i * length;
            // Only the flag byte is deciphered, with the read key, to test for deletion.
            std::memcpy(plain.data(), stored, 1);
            DbfCipher(readKey_, plain.data(), 1);
            if (plain[0] != '*') {
                // Kept records are packed to the front of the chunk. Because outFirst never
                // exceeds first, writing them cannot overwrite records not yet read.
                if (outCount != i) std::memmove(chunk.data() + outCount * length, stored, length);
                ++outCount;
            }
            ++done;
            if (progress) progress(done, total);
        }
        // A chunk that is already in place is not rewritten: nothing was removed before it and
        // none of its records are deleted.
        if (outCount > 0 && (outFirst != first || outCount != got)) {
            file_->WriteAt(RecordOffset(outFirst), chunk.data(), outCount * length);
        }
        kept += static_cast<int>(outCount);
        first += static_cast<int>(got);
    }
    const int removed = total - kept;
    // With nothing removed, the file keeps its size and header.
    if (removed > 0) {
        const char eof = 0x1A;
        // The end marker goes right after the last kept record, and the file is cut just past it.
        file_->WriteAt(RecordOffset(kept + 1), &eof, 1);
        file_->Truncate(RecordOffset(kept + 1) + 1);
        count_ = kept;
        headerDirty_ = true;
        WriteHeader();
    }
    RecountFromSize();
    if (progress) progress(total, total);
    GoBeforeFirst();
    return removed;
}

// Empties the table. The memo file is emptied as well, after being created empty when none exists.
// The table file is then cut to the header plus one end marker byte, and the count becomes zero.
void TDbfRecordFile::Zap() {
    readUnderLock_ = 0;
    if (!Active() || file_->Shared()) {
        throw EDbfError(
            FormatMessage("%s requires full access to file %s", "Zap", fileName_.c_str()));
    }
    if (HasMemoFields()) {
        TMemoKind kind;
        std::string name;
        std::error_code ec;
        if (MemoKind(kind, name)) {
            if (!memo_ && !std::filesystem::exists(name, ec)) {
                TMemoFile::CreateEmpty(kind, name, tableName_);
            }
            Memo().Zap();
        }
    }
    const char eof = 0x1A;
    file_->WriteAt(header_.headerLength, &eof, 1);
    file_->Truncate(static_cast<int64_t>(header_.headerLength) + 1);
    count_ = 0;
    headerDirty_ = true;
    WriteHeader();
    GoBeforeFirst();
}
