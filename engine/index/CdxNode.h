#pragma once
// One 512-byte node of a tag's B-tree, decoded: its entries in index order,
// each a full key and a record number, plus the child offset in interior
// nodes. An interior entry names the last (largest) entry of its child.
//
// Node header (little-endian): attributes (2: bit 0 root, bit 1 leaf),
// entry count (2), left and right sibling offsets (4 each; -1 for none).
//
// Interior node: from byte 12, entries of key, record number and child
// offset (both 4 bytes big-endian); at most 500 / (key length + 8).
//
// Compact leaf node: free space (2), record-number mask (4), duplicate-count
// and trailing-count masks (1 each), their bit widths (1 each) and the
// number of key-info bytes per entry (1), then from byte 24 one key-info
// entry per key (record number in the low bits, then the duplicate count,
// then the trailing count, little-endian), while the key bytes that are not
// shared with the previous key (duplicate count) and are not trailing pad
// bytes (trailing count) are packed from the end of the node backwards.
// 488 bytes hold key-info entries and key bytes together.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kCdxBlockSize = 512;
constexpr uint32_t kCdxNoNode = 0xFFFFFFFF;
constexpr int kCdxLeafSpace = 488;

enum : uint16_t { kCdxRootNode = 1, kCdxLeafNode = 2 };

// The bit layout of a leaf's key-info entries.
struct TCdxLeafLayout {
    int recordBits = 0;
    int duplicateBits = 0;
    int trailingBits = 0;
    int bytes = 0;

    // The layout this engine writes for a leaf whose largest record number
    // is maxRecNo: duplicate and trailing counts as wide as the bit length
    // of the key length, at least 3 bytes, the rest for the record number.
    static TCdxLeafLayout For(int keyLength, uint32_t maxRecNo);

    // Writes the layout into a leaf block's header: bytes 14 to 23, the
    // record-number, duplicate and trailing masks, the three bit counts and
    // the entry size.
    void Write(char* block) const;
    // Writes one entry's record number, duplicate and trailing counts into
    // its `bytes` bytes of key information.
    void PutEntry(char* info, uint32_t recNo, int shared, int trailing) const;
};

// A mask of the low `bits` bits (all 32 from 32 on).
uint32_t CdxBitMask(int bits);
// The number of pad bytes key ends with.
int CdxTrailingCount(const char* key, int length, char pad);
// The number of leading bytes a and b share, at most limit.
int CdxSharedCount(const char* a, const char* b, int limit);

class TCdxNode {
public:
    TCdxNode() = default;
    TCdxNode(int keyLength, bool leaf) : keyLength_(keyLength) {
        attributes = leaf ? kCdxLeafNode : 0;
    }

    uint16_t attributes = 0;
    uint32_t left = kCdxNoNode;
    uint32_t right = kCdxNoNode;

    bool IsLeaf() const { return attributes & kCdxLeafNode; }
    bool IsRoot() const { return attributes & kCdxRootNode; }
    int KeyLength() const { return keyLength_; }
    int Count() const { return static_cast<int>(recNos_.size()); }
    const char* Key(int i) const { return keys_.data() + static_cast<size_t>(i) * keyLength_; }
    std::string_view KeyView(int i) const { return {Key(i), static_cast<size_t>(keyLength_)}; }
    uint32_t RecNo(int i) const { return recNos_[static_cast<size_t>(i)]; }
    uint32_t Child(int i) const { return children_[static_cast<size_t>(i)]; }

    void Insert(int i, const char* key, uint32_t recNo, uint32_t child = 0);
    void Erase(int i);
    void Set(int i, const char* key, uint32_t recNo);
    // Entries [from, Count()) move to the end of other (same kind of node).
    void MoveTail(int from, TCdxNode& other);
    void Clear();

    // Whether the entries fit one node, for a leaf with pad as the trailing
    // byte value.
    bool Fits(char pad) const;
    // Leaf bytes the entries [from, to) take as one leaf: key-info entries
    // plus stored key bytes.
    int LeafBytes(int from, int to, char pad) const;
    // The cut s (1 <= s < Count()) of a leaf into entries [0, s) and
    // [s, Count()) that both fit, the larger of the two being as small as
    // possible (the first such cut); 0 when no cut into two fits. Linear in
    // the number of entries.
    int BestLeafCut(char pad) const;
    static int InteriorCapacity(int keyLength) { return 500 / (keyLength + 8); }

    // REQUIRES: Fits(pad). Writes kCdxBlockSize bytes.
    void Encode(char* block, char pad) const;
    // False, with a reason, when the block is no valid node for the key length.
    bool Decode(const char* block, int keyLength, char pad, std::string* problem);

private:
    int keyLength_ = 0;
    std::vector<char> keys_;
    std::vector<uint32_t> recNos_;
    std::vector<uint32_t> children_;
};

// The fields of a leaf node's header as stored, for checks.
struct TCdxLeafHeader {
    uint16_t freeSpace = 0;
    uint32_t recordMask = 0;
    uint8_t duplicateMask = 0;
    uint8_t trailingMask = 0;
    TCdxLeafLayout layout;

    static TCdxLeafHeader Read(const char* block);
};
