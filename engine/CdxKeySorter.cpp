#include "engine/CdxKeySorter.h"

#include <algorithm>
#include <cstring>

void TCdxKeySorter::Reserve(size_t count) {
    data_.reserve(count * (static_cast<size_t>(keyLength_) + 4));
    order_.reserve(count);
}

void TCdxKeySorter::Add(const char* key, uint32_t recNo) {
    const size_t at = data_.size();
    data_.resize(at + static_cast<size_t>(keyLength_) + 4);
    char* entry = data_.data() + at;
    std::memcpy(entry, key, static_cast<size_t>(keyLength_));
    for (int i = 3; i >= 0; --i) {
        entry[keyLength_ + i] = static_cast<char>(recNo & 0xFF);
        recNo >>= 8;
    }
    order_.push_back(static_cast<uint32_t>(order_.size()));
    maxRecNo_ = std::max(maxRecNo_, RecNo(order_.size() - 1));
}

uint32_t TCdxKeySorter::RecNo(size_t i) const {
    const auto* p = reinterpret_cast<const unsigned char*>(Key(i) + keyLength_);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void TCdxKeySorter::Sort(bool unique) {
    const size_t size = static_cast<size_t>(keyLength_) + 4;
    std::sort(order_.begin(), order_.end(),
              [&](uint32_t a, uint32_t b) { return std::memcmp(Entry(a), Entry(b), size) < 0; });
    if (!unique) return;
    const auto keySize = static_cast<size_t>(keyLength_);
    const auto end = std::unique(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
        return std::memcmp(Entry(a), Entry(b), keySize) == 0;
    });
    order_.erase(end, order_.end());
}
