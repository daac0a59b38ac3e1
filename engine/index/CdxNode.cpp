/*
 * Holds one index block as plain arrays and converts it to and from its disk form. Decode unpacks
 * either an interior block, with a full key, big-endian record number and child per entry, or a
 * leaf. A leaf stores each key without the prefix it shares with the previous key and without
 * trailing pad bytes. It packs record numbers and counts per entry, using a layout chosen from the
 * key length and the largest record number. Encode packs the arrays back; Insert, Erase, Set and
 * MoveTail edit them in between. LeafBytes, Fits and BestLeafCut measure the packed size to decide
 * whether and where a leaf must split.
 */
#include "engine/index/CdxNode.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/base/ByteOrder.h"

namespace {

// The bits needed to hold v: 0 gives 0, 10 gives 4, and 240 gives 8.
int BitLength(uint32_t v) {
    int bits = 0;
    while (v) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

// memcpy reads the word unaligned, in native byte order.
uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

bool Fail(std::string* problem, const char* reason) {
    if (problem) *problem = reason;
    return false;
}

}  // namespace

TCdxLeafLayout TCdxLeafLayout::For(int keyLength, uint32_t maxRecNo) {
    TCdxLeafLayout layout;
    // Shared and trailing counts range up to the key length, so each takes as many bits as the key
    // length needs.
    layout.duplicateBits = layout.trailingBits = BitLength(static_cast<uint32_t>(keyLength));
    const int countBits = 2 * layout.duplicateBits;
    const int recordBits = std::max(1, BitLength(maxRecNo));
    // Worked: keyLength 10 gives 4 + 4 count bits. maxRecNo 1000 needs 10 bits, so (10 + 8 + 7) /
    // 8 = 3 bytes, and the record field gets the remaining 24 - 8 = 16 bits. keyLength 240 with
    // maxRecNo 100000 gives 16 count bits, 17 record bits, 5 bytes and a 24-bit record field. An
    // entry takes at least three bytes.
    layout.bytes = std::max(3, (recordBits + countBits + 7) / 8);
    layout.recordBits = std::min(32, layout.bytes * 8 - countBits);
    return layout;
}

void TCdxLeafLayout::Write(char* block) const {
    // Bytes 14 to 23 of a leaf hold the three field masks, then the three widths and the entry
    // size; TCdxLeafHeader::Read takes them from the same offsets.
    PutLE32(block + 14, CdxBitMask(recordBits));
    block[18] = static_cast<char>(CdxBitMask(duplicateBits));
    block[19] = static_cast<char>(CdxBitMask(trailingBits));
    block[20] = static_cast<char>(recordBits);
    block[21] = static_cast<char>(duplicateBits);
    block[22] = static_cast<char>(trailingBits);
    block[23] = static_cast<char>(bytes);
}

void TCdxLeafLayout::PutEntry(char* info, uint32_t recNo, int shared, int trailing) const {
    // Fields are packed from the low bit up: record number, shared count, trailing count, written
    // least significant byte first. Worked with the 16/4/4 layout: record 5, shared 2 and trailing
    // 3 give 0x320005, stored as the bytes 05 00 32.
    uint64_t v = recNo & CdxBitMask(recordBits);
    v |= static_cast<uint64_t>(shared) << recordBits;
    v |= static_cast<uint64_t>(trailing) << (recordBits + duplicateBits);
    for (int b = 0; b < bytes; ++b) {
        info[b] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}

int CdxTrailingCount(const char* key, int length, char pad) {
    // Eight bytes at a time: name keys are mostly blanks.
    uint64_t pattern;
    // Whole 8-byte words of pad are skipped from the end, then single bytes. Worked: "AB" followed
    // by ten blanks (length 12) skips bytes 4-11 as one word, then bytes 3 and 2, and returns 10.
    std::memset(&pattern, pad, sizeof pattern);
    int end = length;
    while (end >= 8 && Word(key + end - 8) == pattern) end -= 8;
    while (end > 0 && key[end - 1] == pad) --end;
    return length - end;
}

int CdxSharedCount(const char* a, const char* b, int limit) {
    int i = 0;
    // On a little-endian machine the first differing byte of two words holds the lowest set bit of
    // their XOR, so countr_zero / 8 is its index; other machines use only the byte loop. Callers
    // pass the key length minus the later key's trailing count as the limit, so shared plus
    // trailing never exceeds the key length.
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= limit; i += 8) {
            const uint64_t diff = Word(a + i) ^ Word(b + i);
            if (diff != 0) return i + std::countr_zero(diff) / 8;
        }
    }
    while (i < limit && a[i] == b[i]) ++i;
    return i;
}

uint32_t CdxBitMask(int bits) {
    // Shifting a 32-bit value by 32 is undefined, so the full mask is given directly.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

TCdxLeafHeader TCdxLeafHeader::Read(const char* block) {
    TCdxLeafHeader h;
    h.freeSpace = GetLE16(block + 12);
    h.recordMask = GetLE32(block + 14);
    h.duplicateMask = static_cast<uint8_t>(block[18]);
    h.trailingMask = static_cast<uint8_t>(block[19]);
    h.layout.recordBits = static_cast<unsigned char>(block[20]);
    h.layout.duplicateBits = static_cast<unsigned char>(block[21]);
    h.layout.trailingBits = static_cast<unsigned char>(block[22]);
    h.layout.bytes = static_cast<unsigned char>(block[23]);
    return h;
}

void TCdxNode::Insert(int i, const char* key, uint32_t recNo, uint32_t child) {
    const auto at = static_cast<size_t>(i);
    // Keys lie end to end, keyLength_ bytes each; child numbers exist only in interior nodes.
    keys_.insert(keys_.begin() + static_cast<ptrdiff_t>(at * keyLength_), key, key + keyLength_);
    recNos_.insert(recNos_.begin() + i, recNo);
    if (!IsLeaf()) children_.insert(children_.begin() + i, child);
}

void TCdxNode::Erase(int i) {
    const auto at = static_cast<ptrdiff_t>(i) * keyLength_;
    keys_.erase(keys_.begin() + at, keys_.begin() + at + keyLength_);
    recNos_.erase(recNos_.begin() + i);
    if (!IsLeaf()) children_.erase(children_.begin() + i);
}

void TCdxNode::Set(int i, const char* key, uint32_t recNo) {
    // memmove lets key point into this node's own key storage.
    std::memmove(keys_.data() + static_cast<size_t>(i) * keyLength_, key,
                 static_cast<size_t>(keyLength_));
    recNos_[static_cast<size_t>(i)] = recNo;
}

void TCdxNode::MoveTail(int from, TCdxNode& other) {
    const auto at = static_cast<ptrdiff_t>(from) * keyLength_;
    // Entries from index from to the end move, in order, to the end of other; this node keeps the
    // ones before from.
    other.keys_.insert(other.keys_.end(), keys_.begin() + at, keys_.end());
    keys_.erase(keys_.begin() + at, keys_.end());
    other.recNos_.insert(other.recNos_.end(), recNos_.begin() + from, recNos_.end());
    recNos_.erase(recNos_.begin() + from, recNos_.end());
    if (!IsLeaf()) {
        other.children_.insert(other.children_.end(), children_.begin() + from, children_.end());
        children_.erase(children_.begin() + from, children_.end());
    }
}

void TCdxNode::Clear() {
    keys_.clear();
    recNos_.clear();
    children_.clear();
}

int TCdxNode::LeafBytes(int from, int to, char pad) const {
    uint32_t maxRecNo = 0;
    int keyBytes = 0;
    for (int i = from; i < to; ++i) {
        maxRecNo = std::max(maxRecNo, RecNo(i));
        const int trailing = CdxTrailingCount(Key(i), keyLength_, pad);
        const int shared =
            i == from ? 0 : CdxSharedCount(Key(i - 1), Key(i), keyLength_ - trailing);
        keyBytes += keyLength_ - trailing - shared;
    }
    // Each entry costs the info bytes of the layout for the range's largest record number, plus
    // its stored key bytes.
    return (to - from) * TCdxLeafLayout::For(keyLength_, maxRecNo).bytes + keyBytes;
}

int TCdxNode::BestLeafCut(char pad) const {
    const int n = Count();
    if (n < 2) return 0;
    // Key bytes of entry i when it follows entry i - 1, and when it starts a node.
    std::vector<int> following(static_cast<size_t>(n)), starting(static_cast<size_t>(n));
    // suffixMax[i] is the largest record number from i to the end; it gives the tail's info size
    // for a cut at i without rescanning.
    std::vector<uint32_t> suffixMax(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<size_t>(i);
        const int trailing = CdxTrailingCount(Key(i), keyLength_, pad);
        starting[at] = keyLength_ - trailing;
        following[at] =
            i == 0 ? starting[at]
                   : starting[at] - CdxSharedCount(Key(i - 1), Key(i), keyLength_ - trailing);
    }
    for (int i = n - 1; i >= 0; --i) {
        const auto at = static_cast<size_t>(i);
        suffixMax[at] = std::max(suffixMax[at + 1], RecNo(i));
    }
    int followingTotal = 0;
    for (int i = 1; i < n; ++i) followingTotal += following[static_cast<size_t>(i)];
    // Scanning the cut left to right: head = [0, s), tail = [s, n).
    uint32_t headMax = RecNo(0);
    int headKeys = starting[0];
    int tailFollowing = followingTotal;  // sum of following over (s, n)
    int best = 0;
    int bestSize = INT_MAX;
    for (int s = 1; s < n; ++s) {
        const auto at = static_cast<size_t>(s);
        const int head = s * TCdxLeafLayout::For(keyLength_, headMax).bytes + headKeys;
        // The head only grows as s grows, so once it overflows no later cut can fit.
        if (head > kCdxLeafSpace) break;
        // Entry s now starts the tail, so it counts its full stored bytes instead of its following
        // bytes.
        tailFollowing -= following[at];
        const int tail = (n - s) * TCdxLeafLayout::For(keyLength_, suffixMax[at]).bytes +
                         starting[at] + tailFollowing;
        if (tail <= kCdxLeafSpace && std::max(head, tail) < bestSize) {
            best = s;
            bestSize = std::max(head, tail);
        }
        headMax = std::max(headMax, RecNo(s));
        headKeys += following[at];
    }
    return best;
}

bool TCdxNode::Fits(char pad) const {
    // Interior entries have a fixed size, so their count decides; a leaf is measured packed.
    if (!IsLeaf()) return Count() <= InteriorCapacity(keyLength_);
    return LeafBytes(0, Count(), pad) <= kCdxLeafSpace;
}

void TCdxNode::Encode(char* block, char pad) const {
    // Zeroing first leaves every unused byte of the block zero.
    std::memset(block, 0, kCdxBlockSize);
    PutLE16(block + 0, attributes);
    PutLE16(block + 2, static_cast<uint16_t>(Count()));
    PutLE32(block + 4, left);
    PutLE32(block + 8, right);
    if (!IsLeaf()) {
        // Interior entries start at byte 12: key, record number and child, the last two
        // big-endian.
        char* p = block + 12;
        for (int i = 0; i < Count(); ++i) {
            std::memcpy(p, Key(i), static_cast<size_t>(keyLength_));
            PutBE32(p + keyLength_, RecNo(i));
            PutBE32(p + keyLength_ + 4, Child(i));
            p += keyLength_ + 8;
        }
        return;
    }
    uint32_t maxRecNo = 0;
    for (uint32_t r : recNos_) maxRecNo = std::max(maxRecNo, r);
    const TCdxLeafLayout layout = TCdxLeafLayout::For(keyLength_, maxRecNo);
    layout.Write(block);
    // Key bytes fill the block from its end backward, while the info entries grow forward from
    // byte 24.
    int end = static_cast<int>(kCdxBlockSize);
    char* info = block + 24;
    for (int i = 0; i < Count(); ++i) {
        const char* key = Key(i);
        const int trailing = CdxTrailingCount(key, keyLength_, pad);
        const int shared = i == 0 ? 0 : CdxSharedCount(Key(i - 1), key, keyLength_ - trailing);
        const int stored = keyLength_ - trailing - shared;
        end -= stored;
        std::memcpy(block + end, key + shared, static_cast<size_t>(stored));
        layout.PutEntry(info, RecNo(i), shared, trailing);
        info += layout.bytes;
    }
    // The free space is the gap between the last info entry and the lowest key byte.
    PutLE16(block + 12, static_cast<uint16_t>(end - (info - block)));
}

bool TCdxNode::Decode(const char* block, int keyLength, char pad, std::string* problem) {
    keyLength_ = keyLength;
    Clear();
    attributes = GetLE16(block + 0);
    const int count = GetLE16(block + 2);
    left = GetLE32(block + 4);
    right = GetLE32(block + 8);
    if (!IsLeaf()) {
        // Each rejection returns false and, when problem is given, the reason.
        if (count > InteriorCapacity(keyLength)) return Fail(problem, "too many interior entries");
        keys_.resize(static_cast<size_t>(count) * keyLength);
        recNos_.resize(static_cast<size_t>(count));
        children_.resize(static_cast<size_t>(count));
        const char* p = block + 12;
        for (int i = 0; i < count; ++i) {
            std::memcpy(keys_.data() + static_cast<size_t>(i) * keyLength, p,
                        static_cast<size_t>(keyLength));
            recNos_[static_cast<size_t>(i)] = GetBE32(p + keyLength);
            children_[static_cast<size_t>(i)] = GetBE32(p + keyLength + 4);
            p += keyLength + 8;
        }
        return true;
    }
    const TCdxLeafLayout layout = TCdxLeafHeader::Read(block).layout;
    // The header widths are checked before use, so that every field lies within the entry's bytes
    // and the record field within 32 bits.
    if (layout.bytes < 1 || layout.bytes > 8 || layout.recordBits < 1 || layout.recordBits > 32 ||
        layout.duplicateBits > 16 || layout.trailingBits > 16 ||
        layout.recordBits + layout.duplicateBits + layout.trailingBits > layout.bytes * 8) {
        return Fail(problem, "invalid key-info layout");
    }
    if (count * layout.bytes > kCdxLeafSpace) return Fail(problem, "too many leaf entries");
    keys_.resize(static_cast<size_t>(count) * keyLength);
    recNos_.resize(static_cast<size_t>(count));
    // The info entries end here; key bytes taken backward from the block end must stay at or above
    // this point.
    const int infoEnd = 24 + count * layout.bytes;
    int end = static_cast<int>(kCdxBlockSize);
    const uint64_t duplicateMask = CdxBitMask(layout.duplicateBits);
    const uint64_t trailingMask = CdxBitMask(layout.trailingBits);
    for (int i = 0; i < count; ++i) {
        const char* info = block + 24 + i * layout.bytes;
        uint64_t v = 0;
        // The entry bytes are read least significant first, as PutEntry wrote them.
        for (int b = layout.bytes - 1; b >= 0; --b)
            v = (v << 8) | static_cast<unsigned char>(info[b]);
        const uint32_t recNo = static_cast<uint32_t>(v & CdxBitMask(layout.recordBits));
        const int shared = static_cast<int>((v >> layout.recordBits) & duplicateMask);
        const int trailing =
            static_cast<int>((v >> (layout.recordBits + layout.duplicateBits)) & trailingMask);
        // The first key has no previous key to share a prefix with.
        if (shared + trailing > keyLength || (i == 0 && shared > 0)) {
            return Fail(problem, "invalid duplicate or trailing count");
        }
        const int stored = keyLength - shared - trailing;
        end -= stored;
        if (end < infoEnd) return Fail(problem, "key bytes overlap the key-info entries");
        char* key = keys_.data() + static_cast<size_t>(i) * keyLength;
        // The shared prefix is copied from the key decoded just before, then come the stored
        // bytes, then the trailing pad.
        if (shared > 0) std::memcpy(key, key - keyLength, static_cast<size_t>(shared));
        std::memcpy(key + shared, block + end, static_cast<size_t>(stored));
        std::memset(key + shared + stored, pad, static_cast<size_t>(trailing));
        recNos_[static_cast<size_t>(i)] = recNo;
    }
    return true;
}
