/*
 * Keeps the index files open on one table and keeps their keys in step with record writes; files_
 * and marks_ match by position. Open accepts a file only after finishing any reindex cut short
 * and, when the clean-close mark shows a crash, after the crash check passes. A record write goes
 * through RecordWriting first, which marks the record, then through RecordAppended or
 * RecordUpdated. These work out every tag's key change, lock each affected file once, apply the
 * changes and mark the record written, or mark the files out of step when it fails.
 */
#include "engine/index/CdxIndexList.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/index/CdxCleanClose.h"
#include "engine/index/CdxCrashCheck.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxReindexNote.h"
#include "engine/index/CdxTag.h"
#include "engine/base/Exception.h"
#include "engine/index/IndexKeyExpression.h"
#include "engine/index/IndexRecordSource.h"
#include "engine/base/MessageFormat.h"

namespace fs = std::filesystem;

namespace {

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// When weakly_canonical fails, the plain absolute path is used, so comparing names still works.
fs::path Canonical(const std::string& fileName) {
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(fileName), ec);
    return ec ? fs::absolute(fileName) : path;
}

// What one record change does to one tag.
struct TKeyChange {
    TCdxTag* tag;
    bool oldFor;
    bool newFor;
    std::string oldKey;
    std::string newKey;
};

}  // namespace

// "data/orders.dbf" with "data/ORDERS.cdx" matches: the stems and the extension are compared in
// upper case, the folders as they stand.
bool IsStructuralIndexOf(const std::string& tableFileName, const std::string& indexFileName) {
    const fs::path table = Canonical(tableFileName);
    const fs::path index = Canonical(indexFileName);
    return table.parent_path() == index.parent_path() &&
           UpperAscii(table.stem().string()) == UpperAscii(index.stem().string()) &&
           UpperAscii(index.extension().string()) == ".CDX";
}

TCdxIndexList::TCdxIndexList(TIndexRecordSource& source, TIndexKeyCompiler& compiler)
    : source_(source), compiler_(compiler) {}

TCdxIndexList::~TCdxIndexList() = default;

// If the crash check fails, Corrupted throws; the new file and its mark go out of scope and
// nothing is added. The mark's leftover is forgotten only once the check has passed.
TCdxFile& TCdxIndexList::Open(const std::string& fileName, bool shared, bool readWrite) {
    const fs::path path = Canonical(fileName);
    for (const auto& file : files_) {
        if (Canonical(file->FileName()) == path) {
            throw EDbfError(FormatMessage("Index file %s already open", fileName.c_str()));
        }
    }
    if (FileCount() >= kMaxFiles) {
        throw EDbfError(
            FormatMessage("Too many index files open on Table %s", source_.TableName().c_str()));
    }
    auto file = std::make_unique<TCdxFile>(fileName);
    file->Open(shared, readWrite, &compiler_);
    if (readWrite) FinishCutShortReindex(*file);
    auto mark = std::make_unique<TCdxCleanClose>(fileName, readWrite);
    if (checkAfterCrash && mark->LeftOver().any) {
        if (!InStepAfterCrash(*file, mark->LeftOver())) {
            file->Corrupted();
        }
        mark->ForgetLeftOver();
    }
    files_.push_back(std::move(file));
    marks_.push_back(std::move(mark));
    return *files_.back();
}

// Only tags named in the note that the file lacks are built again from the source. If the lock
// cannot be had, the note stays for a later open. If the note reads back as nothing, it is still
// removed.
void TCdxIndexList::FinishCutShortReindex(TCdxFile& file) {
    std::error_code ec;
    if (!fs::exists(CdxReindexNoteName(file.FileName()), ec)) return;
    // A reindex under way holds the lock to its end, and takes the note away
    // before it lets go: a note found under the lock was left by one that
    // did not finish.
    if (!file.BeginUpdate()) return;
    try {
        if (const auto tags = ReadCdxReindexNote(file.FileName())) {
            for (const TCdxTagDefinition& tag : *tags) {
                if (!file.FindTag(tag.name)) {
                    file.AddTag(tag.name, tag.keyExpression, tag.forExpression, tag.unique,
                                tag.descending, compiler_, source_);
                }
            }
        }
        RemoveCdxReindexNote(file.FileName());
    } catch (const EDbfError&) {
        // The tags stay as the crash left them; the open's check and the
        // caller's repair deal with them as before.
    }
    file.EndUpdate();
}

bool TCdxIndexList::InStepAfterCrash(TCdxFile& file, const TCdxCleanClose::TLeftOver& leftOver) {
    // Other writers of a shared file may be between a record write and its
    // keys: look again a few times before calling the file damaged.
    const int tries = file.Shared() ? 5 : 1;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!file.BeginUpdate()) continue;
        std::string fault;
        try {
            // The check runs under the lock so no other writer changes the file during it; an
            // unknown leftover asks for the full check.
            fault = CdxCrashCheck(file, source_, leftOver.records, leftOver.unknown);
        } catch (...) {
            file.EndUpdate();
            throw;
        }
        file.EndUpdate();
        if (fault.empty()) return true;
    }
    return false;
}

void TCdxIndexList::CloseAll() {
    // The marks are released before the files they describe.
    marks_.clear();
    files_.clear();
}

TCdxTag& TCdxIndexList::FindTag(std::string_view name) {
    for (auto& file : files_) {
        if (TCdxTag* tag = file->FindTag(name)) return *tag;
    }
    throw EDbfError(FormatMessage("Cannot find index tag %s", std::string(name).c_str()));
}

void TCdxIndexList::Reindex() {
    for (size_t i = 0; i < files_.size(); ++i) {
        // A rebuild cut short leaves the file marked out of step.
        marks_[i]->OutOfStep();
        files_[i]->Reindex(source_);
        marks_[i]->ForgetLeftOver();
        marks_[i]->Rebuilt();
    }
}

void TCdxIndexList::BeginBatch() {
    for (auto& mark : marks_) mark->BeginBatch();
}

void TCdxIndexList::EndBatch() {
    for (auto& mark : marks_) mark->EndBatch();
}

void TCdxIndexList::RecordWriting(int recNo) {
    // A tag that cannot be kept up to date refuses the write before it starts.
    for (auto& file : files_) {
        for (int t = 0; t < file->TagCount(); ++t) {
            if (!file->Tag(t).Usable()) throw EDbfExpression(file->Tag(t).Unusable());
        }
    }
    for (auto& mark : marks_) mark->Writing(static_cast<uint32_t>(recNo));
}

void TCdxIndexList::RecordAppended(int recNo, std::string_view record) {
    KeysWritten(recNo, nullptr, record);
}

void TCdxIndexList::RecordUpdated(int recNo, std::string_view oldRecord,
                                  std::string_view newRecord) {
    // The deletion flag is no part of any key.
    if (oldRecord.size() == newRecord.size() && !oldRecord.empty() &&
        oldRecord.substr(1) == newRecord.substr(1)) {
        for (auto& mark : marks_) mark->Written();
        return;
    }
    KeysWritten(recNo, &oldRecord, newRecord);
}

void TCdxIndexList::KeysWritten(int recNo, const std::string_view* oldRecord,
                                std::string_view newRecord) {
    try {
        UpdateKeys(recNo, oldRecord, newRecord);
    } catch (...) {
        // The record is in the table, its keys are not.
        for (auto& mark : marks_) mark->OutOfStep();
        throw;
    }
    for (auto& mark : marks_) mark->Written();
}

void TCdxIndexList::UpdateKeys(int recNo, const std::string_view* oldRecord,
                               std::string_view newRecord) {
    // Every change is worked out before any lock is taken. Tags without an expression are skipped,
    // and a tag whose FOR result and key are both unchanged is dropped.
    std::vector<TKeyChange> changes;
    TKeyVariant value;
    for (auto& file : files_) {
        for (int t = 0; t < file->TagCount(); ++t) {
            TCdxTag& tag = file->Tag(t);
            if (!tag.Expression()) continue;
            TIndexKeyExpression& expression = *tag.Expression();
            TKeyChange change{&tag, false, false, {}, {}};
            if (oldRecord) {
                change.oldFor = expression.ForResult(*oldRecord, recNo);
                if (change.oldFor) {
                    expression.Key(*oldRecord, recNo, value);
                    CdxEncodeKey(value, expression.KeyType(), tag.KeyLength(), change.oldKey);
                }
            }
            change.newFor = expression.ForResult(newRecord, recNo);
            if (change.newFor) {
                expression.Key(newRecord, recNo, value);
                CdxEncodeKey(value, expression.KeyType(), tag.KeyLength(), change.newKey);
            }
            if (change.oldFor != change.newFor || change.oldKey != change.newKey) {
                changes.push_back(std::move(change));
            }
        }
    }
    if (changes.empty()) return;

    std::vector<TCdxFile*> locked;
    const auto unlock = [&] {
        for (TCdxFile* file : locked) file->EndUpdate();
    };
    // Each file is locked once, in the order of its first change. When one lock fails, the files
    // already locked are released before the error.
    for (const auto& change : changes) {
        TCdxFile* file = &change.tag->File();
        if (std::find(locked.begin(), locked.end(), file) != locked.end()) continue;
        if (!file->BeginUpdate()) {
            unlock();
            throw EDbfError(
                FormatMessage("Could not lock indexes for Table %s", source_.TableName().c_str()));
        }
        locked.push_back(file);
    }
    try {
        const auto rec = static_cast<uint32_t>(recNo);
        for (const auto& change : changes) {
            TCdxTag& tag = *change.tag;
            if (change.oldFor) tag.DeleteKey(change.oldKey.data(), rec);
            // The old key is deleted before the new one is inserted. A unique tag does not take a
            // key that another record already holds, so it may end up with fewer keys than
            // records.
            if (change.newFor && !(tag.Unique() && tag.HasKey(change.newKey.data()))) {
                tag.InsertKey(change.newKey.data(), rec);
            }
        }
    } catch (...) {
        unlock();
        throw;
    }
    unlock();
}
