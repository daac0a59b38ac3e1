#pragma once
// A compound index file (".cdx"): 512-byte blocks, the structural tag at
// offset 0 whose keys are the names of the other tags (each pointing at its
// tag's 1024-byte header), and the tags' B-trees.
//
// Reading accepts any valid compact compound index file. Writing follows
// one layout: new blocks are always appended at the end of the file; blocks
// given up (a replaced tag, merged nodes) stay unused until a reindex
// rebuilds the file; the free-list pointer is left as found.
//
// Every structural fault found while reading raises "Index file %s is
// corrupted"; no walk over the file's nodes can run longer than the file has
// blocks.
//
// Shared opens: updates run between BeginUpdate and EndUpdate, which hold a
// lock on the whole file and bump the change counter in the structural
// header; readers notice a changed counter and drop what they cached.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/index/CdxTagHeader.h"
#include "engine/file/DiskFile.h"

class TCdxNode;
class TCdxTag;
struct TCdxTagHeader;
class TIndexKeyCompiler;
class TIndexKeyExpression;
class TIndexRecordSource;

class TCdxFile {
public:
    explicit TCdxFile(std::string fileName);
    ~TCdxFile();
    TCdxFile(const TCdxFile&) = delete;
    TCdxFile& operator=(const TCdxFile&) = delete;

    // Opens an existing file and reads its tag directory and tag headers.
    // With a compiler every tag's expressions are compiled (their errors
    // surface here); without one the tags can be read as character keys but
    // neither maintained nor rebuilt. "File %s could not be found",
    // "Index file %s is corrupted".
    void Open(bool shared, bool readWrite, TIndexKeyCompiler* compiler);
    // Creates (or empties) the file with an empty structural tag and keeps it
    // open exclusively for reading and writing.
    void Create();
    void Close();
    bool IsOpen() const { return disk_.IsOpen(); }
    // Flushes what was written to the disk ("Error on Flush for file %s").
    void Flush() { disk_.Flush(); }

    const std::string& FileName() const { return disk_.FileName(); }
    // Upper-case file name without folder and extension: the structural
    // tag's name.
    std::string Name() const;
    bool Shared() const { return disk_.Shared(); }

    int TagCount() const { return static_cast<int>(tags_.size()); }
    TCdxTag& Tag(int i) { return *tags_[static_cast<size_t>(i)]; }
    // Case-insensitive, trailing blanks ignored; nullptr when absent.
    TCdxTag* FindTag(std::string_view name);
    TCdxTag& StructuralTag() { return *structural_; }

    // Builds a tag from every record of the source and enters it in the
    // directory, replacing a tag of the same name (its blocks stay unused).
    // The expressions are compiled before the file is touched.
    TCdxTag& AddTag(const std::string& tagName, const std::string& keyExpression,
                    const std::string& forExpression, bool unique, bool descending,
                    TIndexKeyCompiler& compiler, TIndexRecordSource& source);
    // Truncates the file to the structural header and root and rebuilds
    // every tag from the source. REQUIRES: opened with a compiler.
    void Reindex(TIndexRecordSource& source);

    // Shared opens: locks the whole file and takes in changes made by
    // others; false when the lock stays refused for 5 seconds. Exclusive
    // opens: always true.
    bool BeginUpdate();
    // Bumps the change counter when something was written, then unlocks.
    void EndUpdate();

    // Tag names are upper case, cut to 10 characters.
    static std::string NormalizeTagName(std::string_view name);

    // Block access for the tags and the checker. Node offsets must be block
    // aligned, past the structural header and inside the file.
    bool ValidNodeOffset(uint32_t offset) const;
    // The node's 512 bytes; raises "Index file %s is corrupted" for an
    // invalid offset or a failed read.
    const char* ReadBlock(uint32_t offset);
    // As ReadBlock, decoded; raises the corrupted error for a bad node.
    void ReadNode(uint32_t offset, int keyLength, char pad, TCdxNode& node);
    void WriteBlock(uint32_t offset, const char* block);
    void WriteBlocks(uint32_t offset, const char* blocks, size_t count);
    // Reserves count blocks at the end of the file; returns the first offset.
    uint32_t AllocateBlocks(size_t count);
    int64_t Size() const { return size_; }
    // A bound for every walk: the number of blocks the file holds.
    size_t BlockCount() const { return static_cast<size_t>(size_ / 512) + 1; }
    // Changes whenever nodes may have changed (our writes, others' updates).
    uint64_t Generation() const { return generation_; }
    // Shared opens: takes in changes others made since the last look.
    void Refresh();
    // A walk over many entries (a filtered scan, a count) takes in others'
    // changes once, at its start, instead of before every step: between
    // BeginWalk and EndWalk (they nest) Refresh does nothing.
    void BeginWalk();
    void EndWalk();
    // Writes a tag's root offset into its header.
    void WriteRoot(uint32_t headerOffset, uint32_t root);

    [[noreturn]] void Corrupted() const;

private:
    void ReadDirectory(TIndexKeyCompiler* compiler);
    // The (key, header offset) entries of a directory tag, walked with its
    // cursor.
    std::vector<std::pair<std::string, uint32_t>> DirectoryEntries(TCdxTag& directory);
    void WriteNewStructuralTag(uint32_t changeCounter);
    uint32_t ReadChangeCounter();
    uint32_t BuildTag(TIndexKeyExpression& expression, int keyLength, char pad,
                      TIndexRecordSource& source, bool unique);
    // Writes a whole tag at the end of the file: header space, the tree built
    // from every record, then the header (its options and root filled in
    // here); returns the header's offset. The directory is the caller's.
    uint32_t WriteTag(TCdxTagHeader& header, bool unique, TIndexKeyExpression& expression, char pad,
                      TIndexRecordSource& source);
    void ClearCache();

    TDiskFile disk_;
    int64_t size_ = 0;
    uint64_t generation_ = 0;
    uint32_t changeCounter_ = 0;
    int updating_ = 0;
    int walking_ = 0;
    bool changed_ = false;
    std::unique_ptr<TCdxTag> structural_;
    std::vector<std::unique_ptr<TCdxTag>> tags_;
    std::unordered_map<uint32_t, std::array<char, 512>> cache_;

    friend class TCdxTag;
};
