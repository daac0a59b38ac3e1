/*
 * Gathers a tag's keys with their record numbers and sorts them into index order for a build. Add
 * stores each key without its trailing pad bytes in one byte buffer. It also makes a small handle
 * that holds the key's first bytes and the record number as three big-endian words. Sort orders
 * the handles by radix or by comparison, reaching the stored bytes only through TailLess and
 * SameKey. CopyKey and RecNo then read the entries in sorted order.
 */
#include "engine/index/CdxKeySorter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace {

constexpr size_t kHeadBytes = 24;

// Eight bytes as a big-endian word: word order is byte order.
uint64_t BigEndianWord(const unsigned char* p) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

void TCdxKeySorter::Reserve(size_t count) {
    handles_.reserve(count);
    // Room for every key unpadded; pages the stored keys do not reach stay
    // untouched, so this costs address space, not memory.
    data_.reserve(count * (static_cast<size_t>(keyLength_) + 1));
}

void TCdxKeySorter::Add(const char* key, uint32_t recNo) {
    const auto length = static_cast<size_t>(keyLength_);
    size_t stored = length;
    while (stored > 0 && key[stored - 1] == pad_) --stored;
    const size_t offset = data_.size();
    // Handles hold offsets as uint32_t, so the buffer may not grow past what they can address.
    if (offset > UINT32_MAX - length - 1) throw std::length_error("index keys too large to sort");
    data_.push_back(static_cast<char>(stored));
    data_.insert(data_.end(), key, key + stored);

    // The first 24 bytes of key and record number, zero beyond them.
    unsigned char head[kHeadBytes] = {};
    const size_t keyPart = std::min(length, kHeadBytes);
    std::memcpy(head, key, keyPart);
    // The record number follows the full key in the head as far as it fits. With keyLength 8 it
    // fills bytes 8-11, with 22 only its two high bytes fit, and with 24 or more none of it does.
    // Comparing heads word by word compares key, then record number, completely when keyLength + 4
    // <= 24.
    for (size_t i = 0; i < 4 && length + i < kHeadBytes; ++i) {
        head[length + i] = static_cast<unsigned char>(recNo >> (8 * (3 - i)));
    }
    THandle handle{};
    for (size_t w = 0; w < 3; ++w) handle.head[w] = BigEndianWord(head + 8 * w);
    handle.offset = static_cast<uint32_t>(offset);
    handle.recNo = recNo;
    if (!handles_.empty() && recNo <= handles_.back().recNo) inRecNoOrder_ = false;
    handles_.push_back(handle);
    maxRecNo_ = std::max(maxRecNo_, recNo);
}

void TCdxKeySorter::CopyKey(size_t i, char* out) const {
    const unsigned char* stored = Stored(handles_[i]);
    const size_t length = stored[0];
    std::memcpy(out, stored + 1, length);
    std::memset(out + length, pad_, static_cast<size_t>(keyLength_) - length);
}

bool TCdxKeySorter::TailLess(const THandle& a, const THandle& b) const {
    const auto length = static_cast<size_t>(keyLength_);
    // Equal heads that held the whole key and record number mean equal entries.
    if (length + 4 <= kHeadBytes) return false;  // the heads held everything
    const unsigned char* x = Stored(a);
    const unsigned char* y = Stored(b);
    const size_t storedX = x[0];
    const size_t storedY = y[0];
    // A key stored shorter than 24 bytes already had its pad bytes in the head, so from byte 24 on
    // both count as pad.
    size_t at = kHeadBytes;
    // Where both keys have stored bytes, then where one goes on past the
    // other's padding.
    const size_t common = std::min(storedX, storedY);
    if (common > at) {
        const int order = std::memcmp(x + 1 + at, y + 1 + at, common - at);
        if (order != 0) return order < 0;
        at = common;
    }
    const auto pad = static_cast<unsigned char>(pad_);
    // Past the end of the shorter stored key its pad byte stands in, so "AB" compares equal to
    // "AB" followed by blanks.
    for (const size_t end = std::max(storedX, storedY); at < end; ++at) {
        const unsigned char cx = at < storedX ? x[1 + at] : pad;
        const unsigned char cy = at < storedY ? y[1 + at] : pad;
        if (cx != cy) return cx < cy;
    }
    return a.recNo < b.recNo;
}

bool TCdxKeySorter::SameKey(const THandle& a, const THandle& b) const {
    const unsigned char* x = Stored(a);
    const unsigned char* y = Stored(b);
    // Add strips trailing pad bytes, so equal full keys have equal stored forms.
    return x[0] == y[0] && std::memcmp(x + 1, y + 1, x[0]) == 0;
}

void TCdxKeySorter::RadixSortFirstWord() {
    const size_t n = handles_.size();
    // Sorts least significant byte first, and the counts for all eight bytes come from one pass,
    // since a permutation does not change them. The sort is stable and the handles arrive in
    // record-number order, so equal keys stay in that order. With keys under 8 bytes the word also
    // holds record-number bytes, which get ordered too.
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
        for (size_t& c : counts[b]) {
            const size_t count = c;
            c = offset;
            offset += count;
        }
        for (const THandle& h : handles_) other[counts[b][(h.head[0] >> (8 * b)) & 0xFF]++] = h;
        // The sorted copy becomes handles_; the old vector is overwritten by the next pass.
        handles_.swap(other);
    }
}

void TCdxKeySorter::Sort(bool unique) {
    // The radix path needs the whole key in the first word and handles in record-number order;
    // with no handles, handles_[0] would not exist.
    if (keyLength_ <= 8 && inRecNoOrder_ && !handles_.empty()) {
        RadixSortFirstWord();
    } else {
        SortByComparison();
    }
    if (!unique) return;
    // std::unique keeps the first entry of each run of equal keys, which in index order has the
    // lowest record number.
    const auto end = std::unique(handles_.begin(), handles_.end(),
                                 [&](const THandle& a, const THandle& b) { return SameKey(a, b); });
    handles_.erase(end, handles_.end());
}

void TCdxKeySorter::SortByComparison() {
    std::sort(handles_.begin(), handles_.end(), [this](const THandle& a, const THandle& b) {
        // The record number is part of the order, so no two handles compare equal and std::sort's
        // lack of stability does not matter.
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        if (a.head[2] != b.head[2]) return a.head[2] < b.head[2];
        return TailLess(a, b);
    });
}

void TCdxKeySorter::Prefetch(size_t i) const {
#if defined(__GNUC__)
    if (i >= handles_.size()) return;
    const unsigned char* stored = Stored(handles_[i]);
    // Touches the key's first byte and the byte 63 further on, so a second cache line that the key
    // reaches is loaded as well.
    __builtin_prefetch(stored);
    __builtin_prefetch(stored + 63);
#else
    (void)i;
#endif
}
