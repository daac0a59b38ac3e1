/*
 * Reads and writes a compound index file made of 512-byte blocks. Open decodes the structural
 * header at offset 0 and walks the structural tag, whose entries point at each tag's header, to
 * build the TCdxTag objects; those tags then read and write nodes through ReadBlock, WriteBlock
 * and WriteBlocks. A block cache keyed by offset, size_ and generation_ are shared with the tags,
 * and every write bumps generation_ and sets changed_. On shared opens, writes belong between
 * BeginUpdate and EndUpdate, and EndUpdate turns changed_ into a new change counter at offset 8.
 * Refresh uses that counter to reload roots and header offsets that other writers moved.
 */
#include "engine/index/CdxFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "engine/text/AnsiText.h"
#include "engine/base/ByteOrder.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxKeySorter.h"
#include "engine/index/CdxNode.h"
#include "engine/index/CdxReindexNote.h"
#include "engine/index/CdxTag.h"
#include "engine/index/CdxTagWriter.h"
#include "engine/base/Exception.h"
#include "engine/index/IndexKeyExpression.h"
#include "engine/index/IndexRecordSource.h"
#include "engine/base/MessageFormat.h"

namespace {

// Blocks kept in memory before the cache starts over.
constexpr size_t kCacheBlocks = 8192;
// The structural root node sits right after the 1024-byte header. kStructuralSize covers that
// header plus one 512-byte root block, so a freshly created file is exactly this long and Open
// rejects anything shorter.
constexpr uint32_t kStructuralRoot = 1024;
constexpr int64_t kStructuralSize = 1536;

// Directory keys are padded with blanks and may carry NULs. Cutting both from the end gives the
// visible tag name, so "NAME      " becomes "NAME".
std::string TrimKey(std::string_view key) {
    while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.remove_suffix(1);
    return std::string(key);
}

}  // namespace

TCdxFile::TCdxFile(std::string fileName) : disk_(std::move(fileName)) {}

TCdxFile::~TCdxFile() = default;

// The throw makes the call never return, so callers can write `if (bad) Corrupted();` and carry on
// as if the check passed.
void TCdxFile::Corrupted() const {
    throw EDbfError(FormatMessage("Index file %s is corrupted", FileName().c_str()));
}

// Only ASCII a-z are raised, unlike NormalizeTagName, which uses AnsiUpper: "data/orders.cdx"
// gives "ORDERS".
std::string TCdxFile::Name() const {
    std::string stem = std::filesystem::path(FileName()).stem().string();
    for (char& c : stem) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return stem;
}

// Leading blanks and trailing blanks or NULs are dropped before upper-casing, so " name\0" and
// "NAME" compare equal. An all-blank name comes out empty, which AddTag rejects.
std::string TCdxFile::NormalizeTagName(std::string_view name) {
    while (!name.empty() && (name.front() == ' ')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
    std::string upper = AnsiUpper(name);
    if (upper.size() > 10) upper.resize(10);
    return upper;
}

// Both sides are normalized, so a name longer than 10 characters finds the tag stored under its
// first ten.
TCdxTag* TCdxFile::FindTag(std::string_view name) {
    const std::string wanted = NormalizeTagName(name);
    for (auto& tag : tags_) {
        if (NormalizeTagName(tag->Name()) == wanted) return tag.get();
    }
    return nullptr;
}

// updating_ is reset so that a file closed in the middle of an update starts unlocked when it is
// opened again.
void TCdxFile::Close() {
    tags_.clear();
    structural_.reset();
    ClearCache();
    disk_.Close();
    updating_ = 0;
}

void TCdxFile::ClearCache() {
    cache_.clear();
}

// Close runs first so a reopen drops the old tags and cache. The header's change counter becomes
// the baseline that Refresh compares against. Any failure closes the file again before rethrowing,
// so a failed Open leaves the object closed.
void TCdxFile::Open(bool shared, bool readWrite, TIndexKeyCompiler* compiler) {
    Close();
    disk_.Open(shared, readWrite);
    try {
        size_ = disk_.Size();
        if (size_ < kStructuralSize) Corrupted();
        char block[TCdxTagHeader::kSize];
        disk_.ReadExactAt(0, block, sizeof block);
        TCdxTagHeader header;
        if (!header.Decode(block, size_, nullptr)) Corrupted();
        changeCounter_ = header.changeCounter;
        ++generation_;
        structural_ = std::make_unique<TCdxTag>(*this, Name(), 0, header, 'C', nullptr);
        ReadDirectory(compiler);
    } catch (...) {
        Close();
        throw;
    }
}

// For the directory, RecNo is the offset of the tag's header. The key is kept raw, with its
// padding, so it can later be matched exactly.
std::vector<std::pair<std::string, uint32_t>> TCdxFile::DirectoryEntries(TCdxTag& directory) {
    std::vector<std::pair<std::string, uint32_t>> entries;
    for (bool ok = directory.First(); ok; ok = directory.Next()) {
        // More entries than blocks: the directory runs in a circle.
        if (entries.size() > BlockCount()) Corrupted();
        entries.emplace_back(std::string(directory.Key()), directory.RecNo());
    }
    return entries;
}

void TCdxFile::ReadDirectory(TIndexKeyCompiler* compiler) {
    tags_.clear();
    std::vector<std::pair<std::string, uint32_t>> entries = DirectoryEntries(*structural_);
    // Of two entries for one name (a replacement cut short) the newer one,
    // written further on in the file, counts.
    for (size_t i = 0; i + 1 < entries.size();) {
        // With entries ("NAME", 2048) and ("NAME", 9216), the one at 2048 is erased. i stays where
        // it is, so a third entry for the same name is compared with the survivor.
        if (NormalizeTagName(entries[i].first) == NormalizeTagName(entries[i + 1].first)) {
            entries.erase(
                entries.begin() +
                static_cast<std::ptrdiff_t>(entries[i].second < entries[i + 1].second ? i : i + 1));
        } else {
            ++i;
        }
    }
    for (const auto& [key, offset] : entries) {
        // A header must be 512-aligned, start at 1024 or later, and lie wholly inside the file;
        // anything else marks the file corrupted before any read.
        if (offset % 512 != 0 || offset < 1024 ||
            static_cast<int64_t>(offset) + static_cast<int64_t>(TCdxTagHeader::kSize) > size_) {
            Corrupted();
        }
        char block[TCdxTagHeader::kSize];
        disk_.ReadExactAt(offset, block, sizeof block);
        TCdxTagHeader header;
        if (!header.Decode(block, size_, nullptr)) Corrupted();
        std::unique_ptr<TIndexKeyExpression> expression;
        char keyType = 'C';
        std::string unusable;
        // Without a compiler, expression stays null and keyType stays 'C', so the tag can only be
        // read as character keys.
        if (compiler) {
            // A tag whose expression we cannot compile is set aside; the
            // other tags of the file stay in use.
            try {
                expression = compiler->Compile(header.keyExpression, header.forExpression);
                // The compiled expression is fitted to the key length the header stores, so keys
                // it builds match the existing tree.
                expression->FitStoredKeyLength(header.keyLength);
                keyType = expression->KeyType();
            } catch (const EDbfError& e) {
                // This gives, for example, "Index tag NAME (key UPPER(X) for ...) cannot be used:
                // <error>". Reindex raises this text while it is set.
                unusable = "Index tag " + TrimKey(key) + " (key " + header.keyExpression +
                           (header.forExpression.empty() ? "" : " for " + header.forExpression) +
                           ") cannot be used: " + e.what();
            }
        }
        auto tag = std::make_unique<TCdxTag>(*this, TrimKey(key), offset, header, keyType,
                                             std::move(expression));
        // The raw padded key lets Refresh find this tag's current entry after another writer
        // rewrote it, and lets AddTag delete exactly this entry.
        tag->directoryKey_ = key;
        tag->unusable_ = std::move(unusable);
        tags_.push_back(std::move(tag));
    }
}

// The header and an empty root leaf go out in one 1536-byte write at offset 0. The counter passed
// in continues the sequence readers compare against. Tags in tags_ still point at their old
// headers until the caller rebuilds them.
void TCdxFile::WriteNewStructuralTag(uint32_t changeCounter) {
    TCdxTagHeader header;
    header.root = kStructuralRoot;
    header.changeCounter = changeCounter;
    header.keyLength = 10;
    header.options =
        TCdxTagHeader::kCompact | TCdxTagHeader::kCompound | TCdxTagHeader::kStructural;
    char buffer[kStructuralSize];
    header.Encode(buffer);
    TCdxNode root(header.keyLength, true);
    root.attributes = kCdxRootNode | kCdxLeafNode;
    root.Encode(buffer + kStructuralRoot, ' ');
    disk_.WriteAt(0, buffer, sizeof buffer);
    // size_ only grows here; Reindex truncates the file and sets size_ itself afterwards.
    size_ = std::max(size_, kStructuralSize);
    ClearCache();
    ++generation_;
    changed_ = true;
    structural_ = std::make_unique<TCdxTag>(*this, Name(), 0, header, 'C', nullptr);
}

// size_ and the counter are zeroed first, so the new file holds just the structural header and
// root.
void TCdxFile::Create() {
    Close();
    disk_.Create();
    size_ = 0;
    changeCounter_ = 0;
    WriteNewStructuralTag(0);
}

// ---------------------------------------------------------------------------
// Blocks

bool TCdxFile::ValidNodeOffset(uint32_t offset) const {
    // With size_ 2048, offset 1536 passes (1536 + 512 = 2048). Offset 2048 fails for lying past
    // the end, 1000 fails alignment, and 512 fails for lying inside the structural header.
    return offset % kCdxBlockSize == 0 && offset >= 1024 &&
           static_cast<int64_t>(offset) + static_cast<int64_t>(kCdxBlockSize) <= size_;
}

// When the cache already holds 8192 blocks it is emptied whole rather than one block evicted. So a
// returned pointer is valid only until the next ReadBlock, ClearCache or Refresh. A short read
// erases its half-filled entry so a later read goes to disk again.
const char* TCdxFile::ReadBlock(uint32_t offset) {
    if (!ValidNodeOffset(offset)) Corrupted();
    if (auto it = cache_.find(offset); it != cache_.end()) return it->second.data();
    if (cache_.size() >= kCacheBlocks) cache_.clear();
    auto& block = cache_[offset];
    if (disk_.ReadAt(offset, block.data(), block.size()) != block.size()) {
        cache_.erase(offset);
        Corrupted();
    }
    return block.data();
}

void TCdxFile::ReadNode(uint32_t offset, int keyLength, char pad, TCdxNode& node) {
    const char* block = ReadBlock(offset);
    if (!node.Decode(block, keyLength, pad, nullptr)) Corrupted();
}

// The write goes through to disk. A cached copy is updated in place, but a block not yet cached is
// not added.
void TCdxFile::WriteBlock(uint32_t offset, const char* block) {
    disk_.WriteAt(offset, block, kCdxBlockSize);
    if (auto it = cache_.find(offset); it != cache_.end()) {
        std::memcpy(it->second.data(), block, kCdxBlockSize);
    }
    size_ = std::max(size_, static_cast<int64_t>(offset) + static_cast<int64_t>(kCdxBlockSize));
    ++generation_;
    changed_ = true;
}

// Cached copies of these blocks are dropped rather than updated, so the next read of them fetches
// from disk.
void TCdxFile::WriteBlocks(uint32_t offset, const char* blocks, size_t count) {
    disk_.WriteAt(offset, blocks, count * kCdxBlockSize);
    for (size_t i = 0; i < count; ++i) {
        cache_.erase(offset + static_cast<uint32_t>(i * kCdxBlockSize));
    }
    size_ = std::max(size_, static_cast<int64_t>(offset + count * kCdxBlockSize));
    ++generation_;
    changed_ = true;
}

// Nothing is written here: size_ is rounded up to a 512 boundary and then moved past the
// reservation. For example, size_ 1600 with count 2 returns 2048 and leaves size_ at 3072. An end
// beyond the limit raises before size_ moves.
uint32_t TCdxFile::AllocateBlocks(size_t count) {
    const int64_t offset = (size_ + 511) / 512 * 512;
    const int64_t end = offset + static_cast<int64_t>(count * kCdxBlockSize);
    if (end > 0xFFFFFE00LL) {
        throw EDbfError(FormatMessage("Error writing to %s", FileName().c_str()));
    }
    size_ = end;
    return static_cast<uint32_t>(offset);
}

// The root is the first 4 bytes of a tag header, stored little-endian; it is the same field
// Refresh reads back. Headers are read with ReadExactAt, not through the cache, so no cached block
// needs updating.
void TCdxFile::WriteRoot(uint32_t headerOffset, uint32_t root) {
    char bytes[4];
    PutLE32(bytes, root);
    disk_.WriteAt(headerOffset, bytes, sizeof bytes);
    ++generation_;
    changed_ = true;
}

// ---------------------------------------------------------------------------
// Sharing

uint32_t TCdxFile::ReadChangeCounter() {
    // The counter sits at bytes 8 to 11 of the structural header, little-endian, where EndUpdate
    // writes it.
    char bytes[4];
    disk_.ReadExactAt(8, bytes, sizeof bytes);
    return GetLE32(bytes);
}

// Refresh has to run before walking_ goes up, or it would return at once.
void TCdxFile::BeginWalk() {
    Refresh();
    ++walking_;
}

// An EndWalk without a matching BeginWalk is ignored rather than driving the count negative.
void TCdxFile::EndWalk() {
    if (walking_ > 0) --walking_;
}

// Nothing happens on exclusive opens, during a walk, or inside our own update, since BeginUpdate
// already refreshed under the lock. On a new counter the cache is dropped, the size reread, and
// every root and header offset read again.
void TCdxFile::Refresh() {
    if (!disk_.IsOpen() || !disk_.Shared() || updating_ > 0 || walking_ > 0) return;
    const uint32_t counter = ReadChangeCounter();
    if (counter == changeCounter_) return;
    changeCounter_ = counter;
    ClearCache();
    size_ = disk_.Size();
    ++generation_;
    // Roots move when others split or shrink a tree, tag headers when they
    // replace a tag or reindex the file.
    const auto reroot = [&](TCdxTag& tag) {
        char bytes[4];
        if (static_cast<int64_t>(tag.HeaderOffset()) + 4 > size_) Corrupted();
        disk_.ReadExactAt(tag.HeaderOffset(), bytes, sizeof bytes);
        tag.root_ = GetLE32(bytes);
    };
    if (!structural_) return;
    reroot(*structural_);
    // The directory is walked with a cursor of its own: the caller may be
    // in the middle of a walk of the structural tag (reading the directory
    // at open, the checker) and must not find its cursor moved.
    std::vector<std::pair<std::string, uint32_t>> entries;
    char block[TCdxTagHeader::kSize];
    disk_.ReadExactAt(0, block, sizeof block);
    TCdxTagHeader header;
    if (!header.Decode(block, size_, nullptr)) Corrupted();
    TCdxTag directory(*this, Name(), 0, header, 'C', nullptr);
    ++updating_;  // the directory walk must not come back here
    try {
        entries = DirectoryEntries(directory);
    } catch (...) {
        --updating_;
        throw;
    }
    --updating_;
    // Each tag is found again by its raw directory key, because a replaced tag has a new header.
    // If two entries share that key, the one met last in the walk wins; a tag whose key is gone
    // keeps its offset.
    for (auto& tag : tags_) {
        for (const auto& [key, offset] : entries) {
            if (key == tag->directoryKey_) tag->headerOffset_ = offset;
        }
        reroot(*tag);
    }
}

// Only the outermost call on a shared open takes the lock, retrying every 0.5 ms. Refresh still
// runs here because updating_ is 0. If it throws, the lock is released and updating_ is left
// unchanged.
bool TCdxFile::BeginUpdate() {
    if (updating_ == 0 && disk_.Shared()) {
        // Others hold the lock only for one record's key updates: wait for
        // it as for the table's header and memo locks (5 seconds) rather
        // than fail a write whose record is already in the table.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!disk_.Lock(TDiskFile::kFullAccessOffset, TDiskFile::kFullAccessLength)) {
            if (std::chrono::steady_clock::now() >= giveUp) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        try {
            Refresh();
            // An earlier AllocateBlocks may have moved size_ past the end on disk, so the larger
            // of the two is kept.
            size_ = std::max(size_, disk_.Size());
        } catch (...) {
            disk_.Unlock();
            throw;
        }
        // Clearing changed_ here means EndUpdate bumps the counter only for writes made under this
        // lock.
        changed_ = false;
    }
    // Nested calls, and every call on an exclusive open, only raise the depth.
    ++updating_;
    return true;
}

void TCdxFile::EndUpdate() {
    // A call with no update open does nothing, and only the outermost end unlocks.
    if (updating_ == 0) return;
    --updating_;
    if (!disk_.Shared()) return;
    // The counter moves at every end, also inside an update held around
    // many (a batch of record writes), so that readers drop what they
    // cached as soon as one record's keys are in.
    if (changed_) {
        ++changeCounter_;
        char bytes[4];
        PutLE32(bytes, changeCounter_);
        disk_.WriteAt(8, bytes, sizeof bytes);
        changed_ = false;
    }
    if (updating_ == 0) disk_.Unlock();
}

// ---------------------------------------------------------------------------
// Building

uint32_t TCdxFile::BuildTag(TIndexKeyExpression& expression, int keyLength, char pad,
                            TIndexRecordSource& source, bool unique) {
    // Each record that passes the FOR expression is encoded as a fixed-length key with its record
    // number. The keys are sorted with the unique flag, and CdxWriteSortedKeys writes the tree and
    // returns its root. A negative record count reserves nothing.
    TCdxKeySorter sorter(keyLength, pad);
    sorter.Reserve(static_cast<size_t>(std::max(0, source.RecordCount())));
    const bool hasFor = expression.HasFor();
    const char keyType = expression.KeyType();
    TKeyVariant value;
    std::string key;
    source.ScanRecords([&](int recNo, std::string_view record) {
        if (hasFor && !expression.ForResult(record, recNo)) return;
        expression.Key(record, recNo, value);
        CdxEncodeKey(value, keyType, keyLength, key);
        sorter.Add(key.data(), static_cast<uint32_t>(recNo));
    });
    sorter.Sort(unique);
    return CdxWriteSortedKeys(*this, sorter, keyLength, pad);
}

uint32_t TCdxFile::WriteTag(TCdxTagHeader& header, bool unique, TIndexKeyExpression& expression,
                            char pad, TIndexRecordSource& source) {
    header.options = TCdxTagHeader::kCompact | TCdxTagHeader::kCompound |
                     (unique ? TCdxTagHeader::kUnique : 0) |
                     (header.forExpression.empty() ? 0 : TCdxTagHeader::kHasFor);
    // Two blocks, 1024 bytes, hold the header. They are reserved before the tree, so the header
    // comes before the tree's blocks, and zeroed until the real header can be written once the
    // root is known.
    const uint32_t headerOffset = AllocateBlocks(2);
    const std::vector<char> zeros(TCdxTagHeader::kSize, 0);
    disk_.WriteAt(headerOffset, zeros.data(), zeros.size());
    header.root = BuildTag(expression, header.keyLength, pad, source, unique);
    char block[TCdxTagHeader::kSize];
    header.Encode(block);
    disk_.WriteAt(headerOffset, block, sizeof block);
    return headerOffset;
}

TCdxTag& TCdxFile::AddTag(const std::string& tagName, const std::string& keyExpression,
                          const std::string& forExpression, bool unique, bool descending,
                          TIndexKeyCompiler& compiler, TIndexRecordSource& source) {
    // A name that is empty after normalizing raises "Cannot find index tag".
    const std::string name = NormalizeTagName(tagName);
    if (name.empty()) {
        throw EDbfError(FormatMessage("Cannot find index tag %s", tagName.c_str()));
    }
    std::unique_ptr<TIndexKeyExpression> expression =
        compiler.Compile(keyExpression, forExpression);
    TCdxTagHeader header;
    // The clamp only keeps the cast in range; the check below rejects any length outside 1 to
    // kCdxMaxKeyLength.
    header.keyLength = static_cast<uint16_t>(std::clamp(expression->KeyLength(), 0, 0xFFFF));
    if (expression->KeyLength() < 1 || expression->KeyLength() > kCdxMaxKeyLength) {
        throw EDbfError(
            FormatMessage("Key of index tag %s is not 1 to 240 bytes long", name.c_str()));
    }
    header.keyExpression = keyExpression;
    header.forExpression = forExpression;
    header.descending = descending;
    if (!header.ExpressionsFit()) {
        throw EDbfError(FormatMessage("Expressions of index tag %s are too long", name.c_str()));
    }
    // The stored key type decides the pad byte used to build the tree.
    const char keyType = CdxStoredKeyType(expression->KeyType());
    if (!BeginUpdate()) {
        throw EDbfError(
            FormatMessage("Could not lock indexes for Table %s", source.TableName().c_str()));
    }
    try {
        const uint32_t headerOffset =
            WriteTag(header, unique, *expression, CdxPadByte(keyType), source);
        // WriteTag writes its header straight to disk, which does not set changed_, so it is set
        // here to make EndUpdate bump the counter.
        changed_ = true;

        // The new tag enters the directory before the one it replaces leaves
        // it (its blocks stay unused): a program killed in between leaves
        // both entries, and the newer one counts (ReadDirectory).
        std::string directoryKey = name;
        // The directory key is the name padded with blanks to the structural tag's key length.
        directoryKey.resize(static_cast<size_t>(structural_->KeyLength()), ' ');
        structural_->InsertKey(directoryKey.data(), headerOffset);
        // The new tag is not in tags_ yet, so FindTag still returns the tag being replaced.
        if (TCdxTag* old = FindTag(name)) {
            structural_->DeleteKey(old->directoryKey_.data(), old->HeaderOffset());
            tags_.erase(std::find_if(tags_.begin(), tags_.end(),
                                     [&](const auto& t) { return t.get() == old; }));
        }
        auto tag = std::make_unique<TCdxTag>(*this, name, headerOffset, header, keyType,
                                             std::move(expression));
        tag->directoryKey_ = directoryKey;
        // The new tag goes in before the first tag whose directory key sorts higher, keeping tags_
        // in the directory order ReadDirectory produces.
        const auto at = std::find_if(tags_.begin(), tags_.end(), [&](const auto& t) {
            return t->directoryKey_ > directoryKey;
        });
        TCdxTag& result = **tags_.insert(at, std::move(tag));
        EndUpdate();
        return result;
    } catch (...) {
        EndUpdate();
        throw;
    }
}

// Every tag is checked before locking, so an unusable tag or one without an expression stops the
// rebuild before the file is touched.
void TCdxFile::Reindex(TIndexRecordSource& source) {
    for (auto& tag : tags_) {
        if (!tag->Usable()) throw EDbfExpression(tag->Unusable());
        if (!tag->Expression()) {
            throw std::logic_error("Reindex of an index file opened without expressions");
        }
    }
    if (!BeginUpdate()) {
        throw EDbfError(
            FormatMessage("Could not lock indexes for Table %s", source.TableName().c_str()));
    }
    try {
        // The tags go into the note beside the file first, so that a rebuild
        // cut short can be finished at the next open (TCdxIndexList::Open).
        std::vector<TCdxTagDefinition> definitions;
        for (const auto& tag : tags_) {
            definitions.push_back({tag->Name(), tag->KeyExpression(), tag->ForExpression(),
                                   tag->Unique(), tag->Descending()});
        }
        WriteCdxReindexNote(FileName(), definitions);
        // The empty directory first, then the cut: a rebuild killed at any
        // point leaves a file that opens, holding the tags rebuilt so far.
        WriteNewStructuralTag(changeCounter_);
        // Truncation throws away every tag's blocks; the TCdxTag objects keep their definitions
        // and are rebuilt one by one.
        disk_.Truncate(kStructuralSize);
        size_ = kStructuralSize;
        for (auto& tag : tags_) {
            TCdxTagHeader header;
            header.keyLength = static_cast<uint16_t>(tag->KeyLength());
            header.keyExpression = tag->KeyExpression();
            header.forExpression = tag->ForExpression();
            header.descending = tag->Descending();
            const uint32_t headerOffset =
                WriteTag(header, tag->Unique(), *tag->Expression(), tag->Pad(), source);
            // The key is trimmed and padded again to the new structural key length before it
            // enters the fresh directory.
            tag->directoryKey_ = TrimKey(tag->directoryKey_);
            tag->directoryKey_.resize(static_cast<size_t>(structural_->KeyLength()), ' ');
            structural_->InsertKey(tag->directoryKey_.data(), headerOffset);
            // Rebuilt points the tag at its new header and root.
            tag->Rebuilt(headerOffset, header.root);
        }
        // The note goes only after every tag is in the directory; a throw leaves it for
        // FinishCutShortReindex at the next open.
        RemoveCdxReindexNote(FileName());
        ++generation_;
        changed_ = true;
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
