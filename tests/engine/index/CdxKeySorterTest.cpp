// The in-memory key sort of tag builds against a plain reference order:
// entries compare as key bytes, then record number, whatever the key length
// (shorter and longer than the sorter's compared head) and however long the
// shared beginnings of the keys are.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/index/CdxKeySorter.h"

namespace {

using TEntry = std::pair<std::string, uint32_t>;

// Keys from a small alphabet with a common beginning of `shared` bytes, so
// that equal keys and keys differing only far back are frequent.
std::vector<TEntry> RandomEntries(int keyLength, int shared, size_t count, unsigned seed,
                                  bool ascending) {
    std::mt19937 random(seed);
    std::vector<TEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        std::string key(static_cast<size_t>(keyLength), ' ');
        for (int k = 0; k < keyLength; ++k) {
            if (k < shared) {
                key[static_cast<size_t>(k)] = 'A';
            } else if (random() % 4 != 0) {
                // Bytes above 0x7F must sort above ASCII.
                const char alphabet[] = {'A', 'B', ' ', '\xE0', '\x01', '\0'};
                key[static_cast<size_t>(k)] = alphabet[random() % 6];
            }
        }
        // Record numbers spanning every byte of the number; out of order
        // unless the entries come as a table scan gives them.
        const auto recNo = static_cast<uint32_t>(random() % 3 == 0 ? random() : random() % 500);
        entries.emplace_back(key, ascending ? static_cast<uint32_t>(i * 1400000 + 1) : recNo);
    }
    return entries;
}

std::vector<TEntry> Sorted(const std::vector<TEntry>& entries, int keyLength, bool unique,
                           char pad) {
    TCdxKeySorter sorter(keyLength, pad);
    sorter.Reserve(entries.size() / 2);  // growing past the reservation is fine
    for (const auto& [key, recNo] : entries) sorter.Add(key.data(), recNo);
    sorter.Sort(unique);
    std::vector<TEntry> out;
    for (size_t i = 0; i < sorter.Count(); ++i) {
        sorter.Prefetch(i + 3);
        std::string key(static_cast<size_t>(keyLength), '?');
        sorter.CopyKey(i, key.data());
        out.emplace_back(key, sorter.RecNo(i));
    }
    return out;
}

std::vector<TEntry> Reference(std::vector<TEntry> entries, bool unique) {
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        const int c = a.first.compare(b.first);  // char_traits<char> compares as unsigned
        return c != 0 ? c < 0 : a.second < b.second;
    });
    if (unique) {
        entries.erase(
            std::unique(entries.begin(), entries.end(),
                        [](const TEntry& a, const TEntry& b) { return a.first == b.first; }),
            entries.end());
    }
    return entries;
}

TEST(CdxKeySorterTest, OrdersByKeyBytesThenRecordNumberForEveryKeyLength) {
    const std::pair<int, int> shapes[] = {{1, 0},  {3, 1},   {8, 0},   {8, 6},    {19, 10},
                                          {20, 0}, {21, 19}, {40, 30}, {100, 60}, {240, 235}};
    for (const auto& [keyLength, shared] : shapes) {
        for (bool unique : {false, true}) {
            for (bool ascending : {false, true}) {
                const auto entries =
                    RandomEntries(keyLength, shared, 3000, 40 + keyLength, ascending);
                // Keys are stored without trailing pad bytes, blank or zero.
                for (char pad : {' ', '\0'}) {
                    EXPECT_EQ(Sorted(entries, keyLength, unique, pad), Reference(entries, unique))
                        << "key length " << keyLength << (unique ? ", unique" : "")
                        << (ascending ? ", record numbers ascending" : "")
                        << (pad ? ", blank pad" : ", zero pad");
                }
            }
        }
    }
}

TEST(CdxKeySorterTest, KeepsTheHighestRecordNumberSeen) {
    TCdxKeySorter sorter(4);
    sorter.Add("BBBB", 7);
    sorter.Add("AAAA", 0x01020304);
    sorter.Add("CCCC", 12);
    sorter.Sort(false);
    EXPECT_EQ(sorter.MaxRecNo(), 0x01020304u);
    EXPECT_EQ(sorter.RecNo(0), 0x01020304u);
}

}  // namespace
