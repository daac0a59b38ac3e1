#pragma once
// One tag of a compound index file: its header facts, a cursor that moves
// through the tag in tag order (a descending tag is stored ascending and
// walked backwards), seeks, key ranges, and the key updates that keep the
// tag in step with the table.
//
// Entries are kept in order of key bytes, equal keys in record-number order.
// Search keys are made with CdxSearchKey: a character search key may be
// shorter than the tag's keys and then matches by beginning.
//
// The cursor remembers the entry it stands on; after the file changed (our
// own key updates, or another user's in a shared file) it finds its place
// again by that entry.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index/CdxNode.h"
#include "engine/index/CdxTagHeader.h"

class TCdxFile;
class TIndexKeyExpression;

class TCdxTag {
public:
    TCdxTag(TCdxFile& file, std::string name, uint32_t headerOffset, const TCdxTagHeader& header,
            char keyType, std::unique_ptr<TIndexKeyExpression> expression);
    ~TCdxTag();

    TCdxFile& File() { return file_; }
    const std::string& Name() const { return name_; }
    uint32_t HeaderOffset() const { return headerOffset_; }
    uint32_t Root() const { return root_; }
    // Empty for a tag that works; otherwise why it cannot be used (its key or
    // FOR expression does not compile against the table), naming the tag and
    // its expression. Such a tag is listed but not read, written or rebuilt.
    const std::string& Unusable() const { return unusable_; }
    // A search key (seek, key range) from the caller's stored text, with the
    // null flag of a value when the tag's keys carry one.
    std::string SearchKey(std::string_view text) const;
    bool Usable() const { return unusable_.empty(); }
    char KeyType() const { return keyType_; }  // 'C', 'N', 'D', 'I' or 'T'
    int KeyLength() const { return keyLength_; }
    char Pad() const { return pad_; }
    bool Descending() const { return descending_; }
    bool Unique() const { return unique_; }
    bool HasFor() const { return !forExpression_.empty(); }
    const std::string& KeyExpression() const { return keyExpression_; }
    const std::string& ForExpression() const { return forExpression_; }
    // nullptr when the file was opened without a compiler.
    TIndexKeyExpression* Expression() { return expression_.get(); }

    // Cursor, in tag order and inside the key range. Moving past either end
    // leaves the cursor at end-of-file or beginning-of-file; Next at
    // beginning-of-file goes to the first entry, Prior at end-of-file to the
    // last.
    bool First();
    bool Last();
    bool Next();
    bool Prior();
    bool Eof() const { return state_ == State::Eof; }
    bool Bof() const { return state_ == State::Bof; }
    void GoEof() { state_ = State::Eof; }
    // The current entry. REQUIRES: neither Eof() nor Bof().
    uint32_t RecNo() const { return recNo_; }
    std::string_view Key() const { return key_; }

    // Finds the first entry (in tag order) not below the search key (cut to
    // the key length), skips
    // entries outside the key range and those visible rejects, and stands
    // on it. Found when its key equals the search key, or with exact off when
    // it begins with it. Not found: with nearPos the cursor stays where the
    // key would be (end-of-file when nothing follows), else at end-of-file.
    bool SeekKey(std::string_view searchKey, bool exact, bool nearPos,
                 const std::function<bool(uint32_t)>& visible = nullptr);

    // Limits the cursor to low <= key <= high in tag order: a low bound that
    // is the beginning of a key counts as equal; a key that begins with the
    // high bound and goes on is above it, unless highByPrefix (master/detail
    // links) lets the high bound match by beginning too. The cursor moves to
    // the first entry in range.
    void SetKeyRange(std::string low, std::string high, bool highByPrefix);
    // Puts the cursor back on the entry (key, recNo), key being a full key
    // of the tag (a cursor above the index keeps its place this way after
    // its record was rewritten or reached by record number). True when the
    // tag holds that entry inside the key range. Otherwise the cursor stands
    // on the entry that would follow it in tag order inside the range
    // (end-of-file when none does): Prior then goes to the entry before the
    // missing one.
    bool GoToEntry(std::string_view key, uint32_t recNo);
    void ClearKeyRange();
    bool HasKeyRange() const { return hasRange_; }
    bool InKeyRange(const char* key) const;

    // Key updates. In a shared file the caller holds TCdxFile::BeginUpdate.
    // Inserting an entry that is already there changes nothing; DeleteKey
    // returns false when the entry is not there.
    void InsertKey(const char* key, uint32_t recNo);
    bool DeleteKey(const char* key, uint32_t recNo);
    // Whether any entry has this full key.
    bool HasKey(const char* key);

    // Walks the leaf level: the number of entries.
    size_t KeyCount();

private:
    enum class State { Bof, Eof, On };
    enum class Found { Exact, After, End };
    struct TPathStep {
        uint32_t offset;
        int index;
    };
    // A place in storage order: a leaf and an entry index in it.
    struct TPlace {
        TCdxNode leaf;
        uint32_t offset = kCdxNoNode;
        int index = 0;
        size_t hops = 0;
    };

    friend class TCdxFile;
    void Rebuilt(uint32_t headerOffset, uint32_t root);
    void SetRoot(uint32_t root);

    void ReadNode(uint32_t offset, TCdxNode& node);
    // The first entry in storage order for which pred holds; pred must be
    // false for a leading run of entries and true for the rest.
    bool LowerBound(const std::function<bool(const char*, uint32_t)>& pred, TPlace& place);
    // The first (reverse: last) entry in storage order for which pred holds,
    // pred being monotone in that direction.
    bool FindFirst(bool reverse, const std::function<bool(const char*, uint32_t)>& pred,
                   TPlace& place);
    bool StorageFirst(TPlace& place);
    bool StorageLast(TPlace& place);
    bool StepForward(TPlace& place);
    bool StepBackward(TPlace& place);
    void Enter(const TPlace& place);
    Found Refind();
    bool Move(bool next);

    int TagCompare(int naturalCompare) const {
        return descending_ ? -naturalCompare : naturalCompare;
    }
    bool AtOrAboveLow(const char* key) const;
    bool AtOrBelowHigh(const char* key) const;

    void DescendForUpdate(const char* key, uint32_t recNo, std::vector<TPathStep>& path,
                          TCdxNode& leaf);
    void Rewrite(std::vector<TPathStep>& path, int level, TCdxNode& node, bool merging);
    void UpdateParent(std::vector<TPathStep>& path, int level, const char* key, uint32_t recNo);
    void Split(std::vector<TPathStep>& path, int level, TCdxNode& node);
    void RemoveNode(std::vector<TPathStep>& path, int level, TCdxNode& node);
    bool TryMerge(std::vector<TPathStep>& path, int level, TCdxNode& node);
    void CollapseRoot(TCdxNode& root);
    void SetLeftLink(uint32_t offset, uint32_t left);
    void SetRightLink(uint32_t offset, uint32_t right);
    void WriteNode(uint32_t offset, const TCdxNode& node);

    TCdxFile& file_;
    std::string name_;
    uint32_t headerOffset_;
    uint32_t root_;
    char keyType_;
    int keyLength_;
    char pad_;
    bool descending_;
    bool unique_;
    std::string keyExpression_;
    std::string forExpression_;
    std::unique_ptr<TIndexKeyExpression> expression_;
    // The tag's key in the structural tag, as stored.
    std::string directoryKey_;
    std::string unusable_;

    State state_ = State::Bof;
    std::string key_;
    uint32_t recNo_ = 0;
    TPlace place_;
    uint64_t generation_ = 0;

    bool hasRange_ = false;
    bool highByPrefix_ = false;
    std::string low_;
    std::string high_;
};
