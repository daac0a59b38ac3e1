/*
 * Gathers keys into one flat byte buffer of fixed-size entries plus a vector of handles, then
 * orders only the handles. The order comes from a least-significant-byte radix pass over the first
 * head word, or from std::sort on the three head words with a memcmp of the remaining bytes. Every
 * Add must come before Sort; Key, RecNo and Prefetch then index the sorted handles, and each
 * handle's index still points at its unmoved entry.
 */
#include "engine/CdxKeySorter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The three 8-byte head words of a handle cover this many leading entry bytes.
constexpr size_t kHeadBytes = 24;

// Up to eight bytes as a big-endian word, zero-padded: word order is byte order.
uint64_t BigEndianWord(const char* p, size_t available) {
    // Bytes beyond available count as zero: three bytes 41 42 43 give 0x4142430000000000, so a
    // short tail compares like zero-padded bytes.
    uint64_t v = 0;
    const size_t n = std::min<size_t>(available, 8);
    for (size_t i = 0; i < 8; ++i) {
        v = (v << 8) | (i < n ? static_cast<unsigned char>(p[i]) : 0u);
    }
    return v;
}

}  // namespace

void TCdxKeySorter::Reserve(size_t count) {
    data_.reserve(count * entrySize_);
    handles_.reserve(count);
}

void TCdxKeySorter::Add(const char* key, uint32_t recNo) {
    const size_t at = data_.size();
    data_.resize(at + entrySize_);
    // The pointer is taken after resize, because resize may move the buffer.
    char* entry = data_.data() + at;
    std::memcpy(entry, key, static_cast<size_t>(keyLength_));
    // The record number goes most significant byte first: 0x01020304 is stored as 01 02 03 04, so
    // memcmp order of entries is key order, then record-number order.
    for (int i = 0; i < 4; ++i) {
        entry[keyLength_ + i] = static_cast<char>((recNo >> (8 * (3 - i))) & 0xFF);
    }
    THandle handle{};
    // With an 8-byte key the entry is 12 bytes: head[0] is bytes 0–7, head[1] is bytes 8–11
    // zero-padded, and head[2] is 0 because 16 is not below 12.
    for (size_t w = 0; w < 3; ++w) {
        const size_t from = w * 8;
        handle.head[w] = from < entrySize_ ? BigEndianWord(entry + from, entrySize_ - from) : 0;
    }
    handle.index = static_cast<uint32_t>(handles_.size());
    handle.recNo = recNo;
    // A record number that is not strictly above the previous one, including a repeat, clears the
    // flag for good.
    if (!handles_.empty() && recNo <= handles_.back().recNo) inRecNoOrder_ = false;
    handles_.push_back(handle);
    maxRecNo_ = std::max(maxRecNo_, recNo);
}

bool TCdxKeySorter::TailLess(const THandle& a, const THandle& b) const {
    // Entries of at most 24 bytes lie wholly in the heads, so equal heads mean equal entries.
    if (entrySize_ <= kHeadBytes) return false;
    return std::memcmp(Entry(a.index) + kHeadBytes, Entry(b.index) + kHeadBytes,
                       entrySize_ - kHeadBytes) < 0;
}

void TCdxKeySorter::RadixSortFirstWord() {
    const size_t n = handles_.size();
    // One 256-slot count table per byte of head[0], all filled in a single pass over the handles.
    std::vector<std::array<size_t, 256>> counts(8);
    for (auto& c : counts) c.fill(0);
    for (const THandle& h : handles_) {
        for (size_t b = 0; b < 8; ++b) ++counts[b][(h.head[0] >> (8 * b)) & 0xFF];
    }
    std::vector<THandle> other(n);
    for (size_t b = 0; b < 8; ++b) {
        // A byte all handles share orders nothing.
        if (counts[b][(handles_[0].head[0] >> (8 * b)) & 0xFF] == n) continue;
        size_t offset = 0;
        // Turns the counts into starting offsets: counts 3, 0, 2 become 0, 3, 3.
        for (size_t& c : counts[b]) {
            const size_t count = c;
            c = offset;
            offset += count;
        }
        for (const THandle& h : handles_) other[counts[b][(h.head[0] >> (8 * b)) & 0xFF]++] = h;
        // After the swap, handles_ holds this pass's stable output and other becomes scratch for
        // the next pass.
        handles_.swap(other);
    }
}

void TCdxKeySorter::Sort(bool unique) {
    // The radix pass orders by head[0] only; with an 8-byte key the record number sits in head[1].
    // Ties are therefore left in input order, which the flag guarantees is increasing
    // record-number order.
    if (keyLength_ <= 8 && inRecNoOrder_ && !handles_.empty()) {
        RadixSortFirstWord();
    } else {
        SortByComparison();
    }
    if (!unique) return;
    const auto keySize = static_cast<size_t>(keyLength_);
    // std::unique keeps the first handle of each run with equal key bytes (record numbers not
    // compared); ties are in record-number order, so that handle has the lowest number.
    const auto end =
        std::unique(handles_.begin(), handles_.end(), [&](const THandle& a, const THandle& b) {
            return std::memcmp(Entry(a.index), Entry(b.index), keySize) == 0;
        });
    handles_.erase(end, handles_.end());
}

void TCdxKeySorter::SortByComparison() {
    std::sort(handles_.begin(), handles_.end(), [this](const THandle& a, const THandle& b) {
        // Unsigned comparison of big-endian words gives the same order as comparing their bytes
        // with memcmp.
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        if (a.head[2] != b.head[2]) return a.head[2] < b.head[2];
        return TailLess(a, b);
    });
}

void TCdxKeySorter::Prefetch(size_t i) const {
#if defined(__GNUC__)
    if (i >= handles_.size()) return;
    const char* entry = Entry(handles_[i].index);
    // One hint per 64-byte step plus the entry's last byte, so the end of an entry that crosses a
    // 64-byte boundary is also requested.
    for (size_t at = 0; at < entrySize_; at += 64) __builtin_prefetch(entry + at);
    __builtin_prefetch(entry + entrySize_ - 1);
#else
    (void)i;
#endif
}
