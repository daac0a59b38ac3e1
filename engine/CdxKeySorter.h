#pragma once
// The keys of a tag being built, gathered and sorted in memory. Each entry is
// a fixed-size record of the key bytes followed by the record number
// big-endian, so one memcmp orders entries by key and then by record number.
//
// Sorting moves small handles, not entries: a handle carries the first 24
// bytes of its entry as three big-endian words and the record number, so
// most comparisons never touch the entries (only keys equal in their first
// 24 bytes are compared in full). Keys of up to 8 bytes (numbers, dates)
// added in record-number order, as a table scan adds them, are radix-sorted
// on their first word instead: the sort is stable, so equal keys stay in
// record-number order. Memory: the entries plus 32 bytes a key (64 for the
// radix sort).

#include <cstddef>
#include <cstdint>
#include <vector>

class TCdxKeySorter {
public:
    explicit TCdxKeySorter(int keyLength)
        : keyLength_(keyLength), entrySize_(static_cast<size_t>(keyLength) + 4) {}

    void Reserve(size_t count);
    // REQUIRES: key holds keyLength bytes.
    void Add(const char* key, uint32_t recNo);
    // Orders the entries; unique keeps only the entry with the lowest
    // record number of each key.
    void Sort(bool unique);

    size_t Count() const { return handles_.size(); }
    const char* Key(size_t i) const { return Entry(handles_[i].index); }
    uint32_t RecNo(size_t i) const { return handles_[i].recNo; }
    uint32_t MaxRecNo() const { return maxRecNo_; }
    // Asks the processor to start loading key i (sorted order); a hint for
    // walks over the sorted keys, which reach the entries in random order.
    void Prefetch(size_t i) const;
    size_t MemoryBytes() const { return data_.capacity() + handles_.capacity() * sizeof(THandle); }

private:
    struct THandle {
        uint64_t head[3];
        uint32_t index;
        uint32_t recNo;
    };

    const char* Entry(uint32_t index) const {
        return data_.data() + static_cast<size_t>(index) * entrySize_;
    }
    // Order of two handles whose heads are equal.
    bool TailLess(const THandle& a, const THandle& b) const;
    void SortByComparison();
    void RadixSortFirstWord();

    int keyLength_;
    size_t entrySize_;
    uint32_t maxRecNo_ = 0;
    bool inRecNoOrder_ = true;
    std::vector<char> data_;
    std::vector<THandle> handles_;
};
