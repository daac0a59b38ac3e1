#pragma once
// The keys of a tag being built, gathered and sorted in memory, in index
// order: key bytes (unsigned), then record number.
//
// Keys are stored without their trailing pad bytes (a name key is mostly
// blanks), each behind its stored length. Sorting moves small handles, not
// keys: a handle carries the first 24 bytes of the full key followed by the
// record number (big-endian) as three words, so most comparisons never touch
// the stored keys (only keys equal in their first 24 bytes are compared in
// full). Keys of up to 8 bytes (numbers, dates) added in record-number
// order, as a table scan adds them, are radix-sorted on their first word
// instead: the sort is stable, so equal keys stay in record-number order.
// Memory: the stored keys plus 33 bytes a key (65 while radix-sorting).

#include <cstddef>
#include <cstdint>
#include <vector>

class TCdxKeySorter {
public:
    // pad: the key type's trailing byte (blank for character keys).
    explicit TCdxKeySorter(int keyLength, char pad = ' ') : keyLength_(keyLength), pad_(pad) {}

    void Reserve(size_t count);
    // REQUIRES: key holds keyLength bytes.
    void Add(const char* key, uint32_t recNo);
    // Orders the entries; unique keeps only the entry with the lowest
    // record number of each key.
    void Sort(bool unique);

    size_t Count() const { return handles_.size(); }
    // Writes key i (sorted order), keyLength bytes, to out.
    void CopyKey(size_t i, char* out) const;
    uint32_t RecNo(size_t i) const { return handles_[i].recNo; }
    uint32_t MaxRecNo() const { return maxRecNo_; }
    // Asks the processor to start loading key i (sorted order); a hint for
    // walks over the sorted keys, which reach the stored keys in random order.
    void Prefetch(size_t i) const;
    size_t MemoryBytes() const { return data_.capacity() + handles_.capacity() * sizeof(THandle); }

private:
    struct THandle {
        uint64_t head[3];
        uint32_t offset;  // of the stored key's length byte in data_
        uint32_t recNo;
    };

    const unsigned char* Stored(const THandle& h) const {
        return reinterpret_cast<const unsigned char*>(data_.data()) + h.offset;
    }
    // Order of two handles whose heads are equal.
    bool TailLess(const THandle& a, const THandle& b) const;
    bool SameKey(const THandle& a, const THandle& b) const;
    void SortByComparison();
    void RadixSortFirstWord();

    int keyLength_;
    char pad_;
    uint32_t maxRecNo_ = 0;
    bool inRecNoOrder_ = true;
    std::vector<char> data_;
    std::vector<THandle> handles_;
};
