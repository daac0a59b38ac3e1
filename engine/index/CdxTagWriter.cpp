#include "engine/index/CdxTagWriter.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/ByteOrder.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxKeySorter.h"
#include "engine/index/CdxNode.h"

namespace {

// Blocks are written in runs of this many.
constexpr size_t kRunBlocks = 64;

// One node's last entry and where the node went: an entry of the level above.
struct TUpEntry {
    std::string key;
    uint32_t recNo;
    uint32_t offset;
};

// Collects consecutive blocks and writes them in runs.
class TBlockRun {
public:
    explicit TBlockRun(TCdxFile& file) : file_(file) {}
    char* Add(uint32_t offset) {
        if (buffer_.empty()) first_ = offset;
        buffer_.resize(buffer_.size() + kCdxBlockSize);
        return buffer_.data() + buffer_.size() - kCdxBlockSize;
    }
    char* LastBlock() { return buffer_.data() + buffer_.size() - kCdxBlockSize; }
    size_t Size() const { return buffer_.size() / kCdxBlockSize; }
    void Flush() {
        if (!buffer_.empty()) file_.WriteBlocks(first_, buffer_.data(), Size());
        buffer_.clear();
    }

private:
    TCdxFile& file_;
    uint32_t first_ = 0;
    std::vector<char> buffer_;
};

// Packs leaves left to right; a leaf is closed when the next entry does not fit.
class TLeafPacker {
public:
    TLeafPacker(TCdxFile& file, int keyLength, char pad, uint32_t maxRecNo)
        : file_(file),
          run_(file),
          keyLength_(keyLength),
          pad_(pad),
          layout_(TCdxLeafLayout::For(keyLength, maxRecNo)) {}

    // REQUIRES: key stays valid until the next Add or Finish.
    void Add(const char* key, uint32_t recNo) {
        const int trailing = CdxTrailingCount(key, keyLength_, pad_);
        int shared = count_ > 0 ? CdxSharedCount(previous_, key, keyLength_ - trailing) : 0;
        int stored = keyLength_ - trailing - shared;
        if (count_ > 0 && used_ + layout_.bytes + stored > kCdxLeafSpace) {
            Close(false);
            shared = 0;
            stored = keyLength_ - trailing;
        }
        if (count_ == 0) Open();
        end_ -= stored;
        std::memcpy(block_ + end_, key + shared, static_cast<size_t>(stored));
        layout_.PutEntry(block_ + 24 + count_ * layout_.bytes, recNo, shared, trailing);
        ++count_;
        used_ += layout_.bytes + stored;
        previous_ = key;
        lastRecNo_ = recNo;
    }

    // Closes the last leaf; returns the entries of the level above.
    std::vector<TUpEntry> Finish() {
        if (count_ > 0 || up_.empty()) {
            if (count_ == 0) Open();
            Close(true);
        }
        if (up_.size() == 1) {
            // The only leaf is the root; it is still in the run.
            PutLE16(run_.LastBlock(), kCdxRootNode | kCdxLeafNode);
        }
        run_.Flush();
        return std::move(up_);
    }

private:
    void Open() {
        offset_ = file_.AllocateBlocks(1);
        if (run_.Size() == kRunBlocks) run_.Flush();
        block_ = run_.Add(offset_);
        std::memset(block_, 0, kCdxBlockSize);
        PutLE16(block_, kCdxLeafNode);
        PutLE32(block_ + 4, up_.empty() ? kCdxNoNode : up_.back().offset);
        layout_.Write(block_);
        count_ = 0;
        used_ = 0;
        end_ = static_cast<int>(kCdxBlockSize);
    }

    void Close(bool last) {
        PutLE16(block_ + 2, static_cast<uint16_t>(count_));
        // Blocks are allocated one after the other, so the next leaf follows.
        PutLE32(block_ + 8, last ? kCdxNoNode : offset_ + static_cast<uint32_t>(kCdxBlockSize));
        PutLE16(block_ + 12, static_cast<uint16_t>(kCdxLeafSpace - used_));
        std::string key = previous_ ? std::string(previous_, static_cast<size_t>(keyLength_)) : "";
        up_.push_back({std::move(key), lastRecNo_, offset_});
        count_ = 0;
    }

    TCdxFile& file_;
    TBlockRun run_;
    int keyLength_;
    char pad_;
    TCdxLeafLayout layout_;
    char* block_ = nullptr;
    uint32_t offset_ = 0;
    int count_ = 0;
    int used_ = 0;
    int end_ = 0;
    const char* previous_ = nullptr;
    uint32_t lastRecNo_ = 0;
    std::vector<TUpEntry> up_;
};

// Builds one interior level over the entries of the level below, spreading
// the entries evenly over as few nodes as hold them.
std::vector<TUpEntry> WriteInteriorLevel(TCdxFile& file, const std::vector<TUpEntry>& below,
                                         int keyLength, char pad) {
    const size_t capacity = static_cast<size_t>(TCdxNode::InteriorCapacity(keyLength));
    const size_t nodes = (below.size() + capacity - 1) / capacity;
    const uint32_t first = file.AllocateBlocks(nodes);
    std::vector<TUpEntry> up;
    TBlockRun run(file);
    size_t from = 0;
    for (size_t k = 0; k < nodes; ++k) {
        const size_t to = below.size() * (k + 1) / nodes;
        const uint32_t offset = first + static_cast<uint32_t>(k * kCdxBlockSize);
        TCdxNode node(keyLength, false);
        node.attributes = nodes == 1 ? kCdxRootNode : 0;
        node.left = k == 0 ? kCdxNoNode : offset - static_cast<uint32_t>(kCdxBlockSize);
        node.right = k + 1 == nodes ? kCdxNoNode : offset + static_cast<uint32_t>(kCdxBlockSize);
        for (size_t i = from; i < to; ++i) {
            node.Insert(node.Count(), below[i].key.data(), below[i].recNo, below[i].offset);
        }
        if (run.Size() == kRunBlocks) run.Flush();
        node.Encode(run.Add(offset), pad);
        up.push_back({below[to - 1].key, below[to - 1].recNo, offset});
        from = to;
    }
    run.Flush();
    return up;
}

}  // namespace

uint32_t CdxWriteSortedKeys(TCdxFile& file, const TCdxKeySorter& keys, int keyLength, char pad) {
    TLeafPacker leaves(file, keyLength, pad, keys.MaxRecNo());
    // The sorted keys lie scattered in memory: ask for them a little ahead.
    constexpr size_t kLookAhead = 16;
    for (size_t i = 0; i < kLookAhead; ++i) keys.Prefetch(i);
    // The packer looks back at the previous key: two buffers in turn.
    std::string buffers[2] = {std::string(static_cast<size_t>(keyLength), pad),
                              std::string(static_cast<size_t>(keyLength), pad)};
    for (size_t i = 0; i < keys.Count(); ++i) {
        keys.Prefetch(i + kLookAhead);
        char* key = buffers[i % 2].data();
        keys.CopyKey(i, key);
        leaves.Add(key, keys.RecNo(i));
    }
    std::vector<TUpEntry> level = leaves.Finish();
    while (level.size() > 1) level = WriteInteriorLevel(file, level, keyLength, pad);
    return level.front().offset;
}
