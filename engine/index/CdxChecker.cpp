/*
 * Checks one compound-index tag in two passes and collects fault messages instead of raising.
 * WalkLevels reads the tree level by level from the root, checks the node marks, the sibling
 * links, the parent entries and the entry order, and gathers the leaf entries in tree order.
 * CheckRecords then matches those entries against every table record, using the tag's key and FOR
 * expressions. Run only starts the second pass when the first one reached and read the whole leaf
 * level. Any EDbfError raised along the way becomes the last reported problem.
 */
#include "engine/index/CdxChecker.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "engine/index/CdxFile.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxNode.h"
#include "engine/index/CdxTag.h"
#include "engine/base/Exception.h"
#include "engine/index/IndexKeyExpression.h"
#include "engine/index/IndexRecordSource.h"

namespace {

// Together with the visited set, this bounds the walk, so a looping or runaway tree ends with a
// report instead of running forever.
constexpr int kMaxDepth = 64;

// Trailing spaces and NULs are dropped first. Bytes outside printable ASCII, and the backslash
// itself, become \xHH. For example, "AB", then byte 1, then two spaces prints as 'AB\x01'.
std::string Printable(std::string_view key) {
    while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.remove_suffix(1);
    std::string out = "'";
    for (unsigned char c : key) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "'";
}

// A key for the report: binary keys as the number they hold, text quoted.
std::string KeyTextOf(std::string_view key, char keyType) {
    // 'I' keys take 4 bytes and other binary keys 8. A key that is too short to decode, or any 'C'
    // key, is printed as text.
    const size_t width = keyType == 'I' ? 4 : 8;
    if (keyType == 'C' || key.size() < width) return Printable(key);
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", CdxDecodeBinaryKey(key.data(), keyType));
    return text;
}

std::string Offset(uint32_t offset) {
    // The no-node marker prints as -1, matching the sibling ends described for the check.
    return offset == kCdxNoNode ? std::string("-1") : std::to_string(offset);
}

uint32_t Mask(int bits) {
    // Shifting a 32-bit value by 32 or more is undefined, so full width is special-cased. Mask(5)
    // is 0x1F and Mask(0) is 0.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

class TChecker {
public:
    TChecker(TCdxTag& tag, size_t maxProblems) : tag_(tag), max_(maxProblems) {}

    // problems_ is moved out, so one checker serves a single Run, as CheckCdxTag does. The record
    // pass is skipped when there is no source or no compiled expression.
    std::vector<std::string> Run(TIndexRecordSource* source) {
        try {
            // Re-reads the file state before walking, so the check sees the current tree.
            tag_.File().Refresh();
            if (WalkLevels() && source && tag_.Expression()) CheckRecords(*source);
        } catch (const EDbfError& e) {
            Report(e.what());
        }
        return std::move(problems_);
    }

private:
    struct TRef {
        std::string key;
        uint32_t recNo;
    };

    // Past max_ further faults are dropped silently, but checking goes on.
    void Report(const std::string& problem) {
        if (problems_.size() < max_) problems_.push_back(problem);
    }

    // The offset is validated before ReadBlock so a bad child or sibling pointer is reported
    // rather than read. Only leaves that decoded get their header checked.
    bool Decode(uint32_t offset, TCdxNode& node) {
        TCdxFile& file = tag_.File();
        if (!file.ValidNodeOffset(offset)) {
            Report("node " + Offset(offset) + ": offset outside the file or not block aligned");
            return false;
        }
        const char* block = file.ReadBlock(offset);
        std::string problem;
        if (!node.Decode(block, tag_.KeyLength(), tag_.Pad(), &problem)) {
            Report("node " + Offset(offset) + ": " + problem);
            return false;
        }
        if (node.IsLeaf()) CheckLeafHeader(offset, block, node.Count());
        return true;
    }

    // Rebuilds the space the entries use and compares it with the stored free space. Each entry's
    // key info starts at byte 24, takes layout.bytes bytes and is assembled little-endian. Its low
    // recordBits hold the record number, the next duplicateBits the shared count and the next
    // trailingBits the trailing count. For example, with key length 10, 3-byte info and two
    // entries, (shared 0, trailing 2) and (shared 4, trailing 0), used = 6 + 8 + 6 = 20.
    void CheckLeafHeader(uint32_t offset, const char* block, int count) {
        const TCdxLeafHeader h = TCdxLeafHeader::Read(block);
        const std::string at = "leaf " + Offset(offset) + ": ";
        // The duplicate and trailing masks are compared in their low byte only.
        if (h.recordMask != Mask(h.layout.recordBits) ||
            h.duplicateMask != (Mask(h.layout.duplicateBits) & 0xFF) ||
            h.trailingMask != (Mask(h.layout.trailingBits) & 0xFF)) {
            Report(at + "masks disagree with the bit widths");
        }
        const int keyLength = tag_.KeyLength();
        int used = count * h.layout.bytes;
        for (int i = 0; i < count; ++i) {
            uint64_t v = 0;
            const char* info = block + 24 + i * h.layout.bytes;
            for (int b = h.layout.bytes - 1; b >= 0; --b)
                v = (v << 8) | static_cast<unsigned char>(info[b]);
            const int shared =
                static_cast<int>((v >> h.layout.recordBits) & Mask(h.layout.duplicateBits));
            const int trailing =
                static_cast<int>((v >> (h.layout.recordBits + h.layout.duplicateBits)) &
                                 Mask(h.layout.trailingBits));
            used += keyLength - shared - trailing;
        }
        if (h.freeSpace != kCdxLeafSpace - used) {
            Report(at + "free space " + std::to_string(h.freeSpace) + " instead of " +
                   std::to_string(kCdxLeafSpace - used));
        }
    }

    // Walks the tree level by level; true when the leaf level was reached
    // and read completely.
    bool WalkLevels() {
        const int keyLength = tag_.KeyLength();
        // level lists this depth's node offsets in order, and refs[i] is the parent entry that
        // pointed at level[i].
        std::vector<uint32_t> level{tag_.Root()};
        std::vector<TRef> refs(1);
        bool hasRef = false;  // the root has no parent entry
        std::set<uint32_t> visited;
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            std::vector<TCdxNode> nodes(level.size());
            for (size_t i = 0; i < level.size(); ++i) {
                // A node seen before, on this level or any earlier one, means a cycle or a shared
                // child; the walk stops because continuing could repeat forever.
                if (!visited.insert(level[i]).second) {
                    Report("node " + Offset(level[i]) + " reached twice");
                    return false;
                }
                if (!Decode(level[i], nodes[i])) return false;
            }
            // All nodes of the level were decoded first; the first node decides which kind the
            // level should be.
            const bool leaves = nodes.front().IsLeaf();
            std::vector<uint32_t> below;
            std::vector<TRef> belowRefs;
            const char* previousKey = nullptr;
            uint32_t previousRecNo = 0;
            for (size_t i = 0; i < nodes.size(); ++i) {
                const TCdxNode& node = nodes[i];
                const std::string at = "node " + Offset(level[i]) + ": ";
                if (node.IsLeaf() != leaves) Report(at + "leaf and interior nodes on one level");
                if (node.IsRoot() != (depth == 0)) {
                    Report(at + (depth == 0 ? "root without the root mark"
                                            : "root mark below the root"));
                }
                // The expected siblings are the neighbours in the order the parents listed them,
                // so each level must chain exactly as the concatenation of its parents' children.
                const uint32_t left = i == 0 ? kCdxNoNode : level[i - 1];
                const uint32_t right = i + 1 == level.size() ? kCdxNoNode : level[i + 1];
                if (node.left != left) {
                    Report(at + "left sibling " + Offset(node.left) + " instead of " +
                           Offset(left));
                }
                if (node.right != right) {
                    Report(at + "right sibling " + Offset(node.right) + " instead of " +
                           Offset(right));
                }
                // An empty leaf is allowed only as the root, which is an empty tag. Empty nodes
                // contribute no entries or children.
                if (node.Count() == 0) {
                    if (depth > 0 || !node.IsLeaf()) Report(at + "empty node");
                    continue;
                }
                const int last = node.Count() - 1;
                // A parent entry must repeat its child's highest entry, both the key and the
                // record number.
                if (hasRef && (std::memcmp(refs[i].key.data(), node.Key(last),
                                           static_cast<size_t>(keyLength)) != 0 ||
                               refs[i].recNo != node.RecNo(last))) {
                    Report(at + "parent entry " + KeyText(refs[i].key) + "/" +
                           std::to_string(refs[i].recNo) + " is not the last entry " +
                           KeyText(node.KeyView(last)) + "/" + std::to_string(node.RecNo(last)));
                }
                for (int e = 0; e < node.Count(); ++e) {
                    // previousKey carries across node boundaries within the level, so the order is
                    // checked level-wide. Because a compare of zero also counts as a fault, a
                    // repeated key/record pair is reported too.
                    if (previousKey && CdxCompareEntry(previousKey, previousRecNo, node.Key(e),
                                                       node.RecNo(e), keyLength) >= 0) {
                        Report(at + "entry " + KeyText(node.KeyView(e)) + "/" +
                               std::to_string(node.RecNo(e)) + " out of order");
                    }
                    previousKey = node.Key(e);
                    previousRecNo = node.RecNo(e);
                    if (leaves) {
                        entries_.push_back({std::string(node.KeyView(e)), node.RecNo(e)});
                    } else {
                        below.push_back(node.Child(e));
                        belowRefs.push_back({std::string(node.KeyView(e)), node.RecNo(e)});
                    }
                }
            }
            if (leaves) return true;
            // Every interior node of this level was empty, which was already reported, so there
            // are no leaves to read.
            if (below.empty()) return false;
            level = std::move(below);
            refs = std::move(belowRefs);
            hasRef = true;
        }
        Report("tree deeper than " + std::to_string(kMaxDepth) + " levels");
        return false;
    }

    void CheckRecords(TIndexRecordSource& source) {
        // Run only calls this when the expression exists.
        TIndexKeyExpression& expression = *tag_.Expression();
        const int count = source.RecordCount();
        // Both vectors are indexed by record number 1..count, and slot 0 is unused. keys points
        // into entries_, which is not changed after the walk.
        std::vector<int> seen(static_cast<size_t>(count) + 1, 0);
        std::vector<const std::string*> keys(static_cast<size_t>(count) + 1, nullptr);
        for (size_t i = 0; i < entries_.size(); ++i) {
            const TRef& entry = entries_[i];
            // Entries outside the table are reported and left out of seen, so they cannot be
            // counted against any record.
            if (entry.recNo < 1 || entry.recNo > static_cast<uint32_t>(count)) {
                Report("entry " + KeyText(entry.key) + " for record " +
                       std::to_string(entry.recNo) + " outside the table");
                continue;
            }
            ++seen[entry.recNo];
            keys[entry.recNo] = &entry.key;
            // The entries are in key order, so equal keys in a unique tag sit next to each other
            // and one neighbour compare finds them.
            if (tag_.Unique() && i > 0 && entries_[i - 1].key == entry.key) {
                Report("key " + KeyText(entry.key) + " twice in a unique tag");
            }
        }
        const int keyLength = tag_.KeyLength();
        TKeyVariant value;
        std::string key;
        source.ScanRecords([&](int recNo, std::string_view record) {
            const bool qualifies = !expression.HasFor() || expression.ForResult(record, recNo);
            const std::string at = "record " + std::to_string(recNo) + ": ";
            const int times = seen[static_cast<size_t>(recNo)];
            // A record the FOR expression rejects must not be in the tag at all.
            if (!qualifies) {
                if (times > 0) Report(at + "in the tag but fails the FOR expression");
                return;
            }
            if (times == 0) {
                if (!tag_.Unique()) Report(at + "missing from the tag");
                return;
            }
            if (times > 1) Report(at + "in the tag " + std::to_string(times) + " times");
            // When a record was seen several times, keys holds its last entry, and only that one
            // is compared.
            expression.Key(record, recNo, value);
            CdxEncodeKey(value, expression.KeyType(), keyLength, key);
            if (*keys[static_cast<size_t>(recNo)] != key) {
                Report(at + "key " + KeyText(*keys[static_cast<size_t>(recNo)]) +
                       " in the tag, " + KeyText(key) + " in the table");
            }
        });
    }

    // Keys of a nullable field: "null", or the value after the flag byte.
    std::string KeyText(std::string_view key) const {
        // Without a compiled expression the key is printed whole, flag byte included.
        if (tag_.Expression() && tag_.Expression()->NullFlag() && !key.empty()) {
            if (key.front() == kCdxNull) return "null";
            key.remove_prefix(1);
        }
        return KeyTextOf(key, tag_.KeyType());
    }

    TCdxTag& tag_;
    size_t max_;
    std::vector<std::string> problems_;
    std::vector<TRef> entries_;
};

}  // namespace

// A fresh checker per call, so problems and entries never carry over between tags.
std::vector<std::string> CheckCdxTag(TCdxTag& tag, TIndexRecordSource* source, size_t maxProblems) {
    return TChecker(tag, maxProblems).Run(source);
}
