#pragma once
// The keys of a tag being built, gathered and sorted in memory. Each entry is
// a fixed-size record of the key bytes followed by the record number
// big-endian, so one memcmp orders entries by key and then by record number;
// only 4-byte indexes move while sorting.

#include <cstddef>
#include <cstdint>
#include <vector>

class TCdxKeySorter {
public:
    explicit TCdxKeySorter(int keyLength) : keyLength_(keyLength) {}

    void Reserve(size_t count);
    // REQUIRES: key holds keyLength bytes.
    void Add(const char* key, uint32_t recNo);
    // Orders the entries; unique keeps only the entry with the lowest
    // record number of each key.
    void Sort(bool unique);

    size_t Count() const { return order_.size(); }
    const char* Key(size_t i) const { return Entry(order_[i]); }
    uint32_t RecNo(size_t i) const;
    uint32_t MaxRecNo() const { return maxRecNo_; }
    size_t MemoryBytes() const { return data_.capacity() + order_.capacity() * sizeof(uint32_t); }

private:
    const char* Entry(uint32_t index) const {
        return data_.data() + static_cast<size_t>(index) * (static_cast<size_t>(keyLength_) + 4);
    }

    int keyLength_;
    uint32_t maxRecNo_ = 0;
    std::vector<char> data_;
    std::vector<uint32_t> order_;
};
