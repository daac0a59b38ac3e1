/*
 * Navigates and updates one tag's B-tree of key and record-number entries, kept in storage order,
 * and presents it as a cursor in tag order, which runs backwards through storage for a descending
 * tag. Searches go down from the root to a leaf through LowerBound, StorageFirst or StorageLast
 * into a TPlace, then walk the leaf level along sibling links with StepForward and StepBackward.
 * The cursor keeps its current key, record number and the file's generation, and finds its entry
 * again by key and record number when the generation has moved on. Updates go down recording a
 * path of node offsets and child indexes, change the leaf, and then Rewrite carries splits,
 * removals, merges and changed last entries up that path, which may move the root.
 */
#include "engine/index/CdxTag.h"

#include <climits>
#include <cstring>

#include "engine/base/ByteOrder.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxKey.h"
#include "engine/index/IndexKeyExpression.h"

namespace {

// Deeper than any tree a 4 GB file can hold with two entries per node.
constexpr int kMaxDepth = 64;

}  // namespace

std::string TCdxTag::SearchKey(std::string_view text) const {
    // With a null flag, stored keys begin with one flag byte, so the search text fills only the
    // remaining keyLength_ - 1 bytes after the not-null marker.
    if (expression_ && expression_->NullFlag() && keyLength_ > 1)
        return kCdxNotNull + CdxSearchKey(text, keyType_, keyLength_ - 1);
    return CdxSearchKey(text, keyType_, keyLength_);
}

TCdxTag::TCdxTag(TCdxFile& file, std::string name, uint32_t headerOffset,
                 const TCdxTagHeader& header, char keyType,
                 std::unique_ptr<TIndexKeyExpression> expression)
    : file_(file),
      name_(std::move(name)),
      headerOffset_(headerOffset),
      root_(header.root),
      keyType_(CdxStoredKeyType(keyType)),
      keyLength_(header.keyLength),
      pad_(CdxPadByte(keyType_)),
      descending_(header.descending),
      unique_(header.Unique()),
      keyExpression_(header.keyExpression),
      forExpression_(header.forExpression),
      expression_(std::move(expression)) {}

TCdxTag::~TCdxTag() = default;

// Points the tag at a rebuilt tree; the cursor goes to Bof because any saved place refers to the
// old nodes.
void TCdxTag::Rebuilt(uint32_t headerOffset, uint32_t root) {
    headerOffset_ = headerOffset;
    root_ = root;
    state_ = State::Bof;
}

// Keeps the root held in memory and the root stored in the tag header in step.
void TCdxTag::SetRoot(uint32_t root) {
    root_ = root;
    file_.WriteRoot(headerOffset_, root);
}

void TCdxTag::ReadNode(uint32_t offset, TCdxNode& node) {
    file_.ReadNode(offset, keyLength_, pad_, node);
}

// ---------------------------------------------------------------------------
// Storage order

bool TCdxTag::LowerBound(const std::function<bool(const char*, uint32_t)>& pred, TPlace& place) {
    // Finds the first entry in storage order for which pred holds, given that pred is false and
    // then true along that order. An interior entry equals its child's last entry, so the first
    // interior entry that passes pred names the child holding the answer; when no interior entry
    // passes, nothing below does either.
    uint32_t offset = root_;
    TCdxNode node;
    // The depth cap turns a cycle of child links into a corruption report instead of an endless
    // descent.
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        ReadNode(offset, node);
        const int n = node.Count();
        int i = 0;
        while (i < n && !pred(node.Key(i), node.RecNo(i))) ++i;
        if (node.IsLeaf()) {
            place.leaf = std::move(node);
            place.offset = offset;
            place.hops = 0;
            if (i < n) {
                place.index = i;
                return true;
            }
            // Only an empty root or a damaged tree gets here.
            place.index = n - 1;
            // With index at n - 1, the first step leaves this leaf for its right sibling, and the
            // scan goes on until pred holds.
            while (StepForward(place)) {
                if (pred(place.leaf.Key(place.index), place.leaf.RecNo(place.index))) return true;
            }
            return false;
        }
        // Past every interior entry, no child can hold an entry passing pred.
        if (i == n) return false;
        offset = node.Child(i);
    }
    file_.Corrupted();
}

bool TCdxTag::FindFirst(bool reverse, const std::function<bool(const char*, uint32_t)>& pred,
                        TPlace& place) {
    if (!reverse) return LowerBound(pred, place);
    // Going backwards, the first entry where pred holds is the last one before pred starts failing
    // in storage order. Example: keys 1 to 5 with pred "key <= 3" fail first at 4, and stepping
    // back gives 3. When nothing fails, the last stored entry is the answer.
    const auto failing = [&](const char* key, uint32_t recNo) { return !pred(key, recNo); };
    if (LowerBound(failing, place)) return StepBackward(place);
    return StorageLast(place);
}

bool TCdxTag::StorageFirst(TPlace& place) {
    uint32_t offset = root_;
    TCdxNode node;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        ReadNode(offset, node);
        if (node.IsLeaf()) {
            place.leaf = std::move(node);
            place.offset = offset;
            place.hops = 0;
            // An index of -1 lets StepForward land on entry 0, or move on to the right siblings
            // when this leaf is empty.
            place.index = -1;
            return StepForward(place);
        }
        if (node.Count() == 0) return false;
        offset = node.Child(0);
    }
    file_.Corrupted();
}

bool TCdxTag::StorageLast(TPlace& place) {
    uint32_t offset = root_;
    TCdxNode node;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        ReadNode(offset, node);
        if (node.IsLeaf()) {
            // An index of Count() lets StepBackward land on the last entry, or move on to the left
            // siblings when this leaf is empty.
            place.index = node.Count();
            place.leaf = std::move(node);
            place.offset = offset;
            place.hops = 0;
            return StepBackward(place);
        }
        if (node.Count() == 0) return false;
        offset = node.Child(node.Count() - 1);
    }
    file_.Corrupted();
}

bool TCdxTag::StepForward(TPlace& place) {
    if (place.index + 1 < place.leaf.Count()) {
        ++place.index;
        return true;
    }
    // The last key of the leaf being left is kept to check order against the next non-empty leaf.
    std::string last;
    if (place.leaf.Count() > 0) last = place.leaf.KeyView(place.leaf.Count() - 1);
    uint32_t next = place.leaf.right;
    while (next != kCdxNoNode) {
        // hops counts sibling moves since the place was found; more hops than the file has blocks
        // means the links loop.
        if (++place.hops > file_.BlockCount()) file_.Corrupted();
        ReadNode(next, place.leaf);
        if (!place.leaf.IsLeaf()) file_.Corrupted();
        place.offset = next;
        if (place.leaf.Count() > 0) {
            // Keys never go down along the leaf level: a sibling cycle shows here.
            if (!last.empty() && std::memcmp(place.leaf.Key(0), last.data(), last.size()) < 0) {
                file_.Corrupted();
            }
            place.index = 0;
            return true;
        }
        // An empty leaf is skipped and the walk goes on along its right link.
        next = place.leaf.right;
    }
    return false;
}

bool TCdxTag::StepBackward(TPlace& place) {
    // An index of Count(), as StorageLast sets it, steps to the last entry; at index 0, or in an
    // empty leaf, the walk moves to the left sibling.
    if (place.index - 1 >= 0 && place.index - 1 < place.leaf.Count()) {
        --place.index;
        return true;
    }
    std::string first;
    if (place.leaf.Count() > 0) first = place.leaf.KeyView(0);
    uint32_t previous = place.leaf.left;
    while (previous != kCdxNoNode) {
        if (++place.hops > file_.BlockCount()) file_.Corrupted();
        ReadNode(previous, place.leaf);
        if (!place.leaf.IsLeaf()) file_.Corrupted();
        place.offset = previous;
        if (place.leaf.Count() > 0) {
            place.index = place.leaf.Count() - 1;
            // Keys never go up when moving left, so a larger key here shows a sibling cycle.
            if (!first.empty() &&
                std::memcmp(place.leaf.Key(place.index), first.data(), first.size()) > 0) {
                file_.Corrupted();
            }
            return true;
        }
        previous = place.leaf.left;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Cursor

void TCdxTag::Enter(const TPlace& place) {
    // generation_ records the file's state at this place; Move compares it to tell whether place_
    // may refer to nodes that have since changed.
    state_ = State::On;
    key_.assign(place.leaf.KeyView(place.index));
    recNo_ = place.leaf.RecNo(place.index);
    generation_ = file_.Generation();
}

TCdxTag::Found TCdxTag::Refind() {
    const std::string key = key_;
    const uint32_t recNo = recNo_;
    const auto atOrAfter = [&](const char* k, uint32_t r) {
        return CdxCompareEntry(k, r, key.data(), recNo, keyLength_) >= 0;
    };
    TPlace place;
    // Looks for the entry the cursor was on: Exact when it still exists, After when the next
    // larger entry takes its place, End when every entry is smaller.
    if (!LowerBound(atOrAfter, place)) return Found::End;
    place_ = std::move(place);
    const bool exact =
        CdxCompareEntry(place_.leaf.Key(place_.index), place_.leaf.RecNo(place_.index), key.data(),
                        recNo, keyLength_) == 0;
    return exact ? Found::Exact : Found::After;
}

bool TCdxTag::AtOrAboveLow(const char* key) const {
    // The low bound compares as a prefix, so the low bound "AB" admits "ABC".
    return TagCompare(CdxComparePrefix(key, low_)) >= 0;
}

bool TCdxTag::AtOrBelowHigh(const char* key) const {
    // With highByPrefix_, a key beginning with high_ is still in range; otherwise the whole key is
    // compared with high_ filled out to the key length, so a longer key beginning with high_ can
    // lie above it.
    const int c =
        highByPrefix_ ? CdxComparePrefix(key, high_) : CdxCompareFull(key, keyLength_, pad_, high_);
    return TagCompare(c) <= 0;
}

bool TCdxTag::InKeyRange(const char* key) const {
    return !hasRange_ || (AtOrAboveLow(key) && AtOrBelowHigh(key));
}

bool TCdxTag::First() {
    file_.Refresh();
    TPlace place;
    bool ok;
    // With a range, the search finds the first entry at or above the low bound in tag order; if
    // that entry lies above the high bound, the range is empty.
    if (hasRange_) {
        ok = FindFirst(
            descending_, [&](const char* key, uint32_t) { return AtOrAboveLow(key); }, place);
    } else {
        ok = descending_ ? StorageLast(place) : StorageFirst(place);
    }
    if (!ok || (hasRange_ && !AtOrBelowHigh(place.leaf.Key(place.index)))) {
        // Eof after a failed First lets a later Prior try Last, while Next fails.
        state_ = State::Eof;
        return false;
    }
    place_ = std::move(place);
    Enter(place_);
    return true;
}

bool TCdxTag::Last() {
    file_.Refresh();
    TPlace place;
    bool ok;
    if (hasRange_) {
        // This mirrors First: the last in-range entry in tag order is the first one met going
        // backwards from the high bound.
        ok = FindFirst(
            !descending_, [&](const char* key, uint32_t) { return AtOrBelowHigh(key); }, place);
    } else {
        ok = descending_ ? StorageFirst(place) : StorageLast(place);
    }
    if (!ok || (hasRange_ && !AtOrAboveLow(place.leaf.Key(place.index)))) {
        // Bof after a failed Last lets a later Next try First, while Prior fails.
        state_ = State::Bof;
        return false;
    }
    place_ = std::move(place);
    Enter(place_);
    return true;
}

bool TCdxTag::Move(bool next) {
    file_.Refresh();
    // From Bof, Next starts at the first entry; from Eof, Prior starts at the last entry.
    if (state_ == State::Bof) return next ? First() : false;
    if (state_ == State::Eof) return next ? false : Last();
    // up means forward in storage, so Next on a descending tag moves backwards through storage.
    const bool up = next != descending_;
    bool ok;
    // After the file has changed, place_ may refer to rewritten nodes, so the current entry is
    // found again by key and record number.
    if (generation_ != file_.Generation()) {
        const Found found = Refind();
        if (up) {
            // Moving up from an entry that still exists steps past it; when the entry is gone, its
            // successor already is the next entry.
            ok = found == Found::Exact ? StepForward(place_) : found == Found::After;
        } else {
            // Moving down steps back from the entry or its successor; when no entry lies at or
            // after the old one, the last stored entry precedes it.
            ok = found == Found::End ? StorageLast(place_) : StepBackward(place_);
        }
    } else {
        ok = up ? StepForward(place_) : StepBackward(place_);
    }
    // One step can cross only the bound in the direction of travel, so only that bound is checked.
    if (ok && hasRange_) {
        const char* key = place_.leaf.Key(place_.index);
        ok = next ? AtOrBelowHigh(key) : AtOrAboveLow(key);
    }
    if (!ok) {
        state_ = next ? State::Eof : State::Bof;
        return false;
    }
    Enter(place_);
    return true;
}

bool TCdxTag::Next() {
    return Move(true);
}
bool TCdxTag::Prior() {
    return Move(false);
}

bool TCdxTag::SeekKey(std::string_view searchKey, bool exact, bool nearPos,
                      const std::function<bool(uint32_t)>& visible) {
    file_.Refresh();
    // Search text longer than a key is cut to the key length.
    searchKey = searchKey.substr(0, static_cast<size_t>(keyLength_));
    // A descending tag walks the longer keys that begin with the search key
    // before the equal one; an exact seek must not stop at them.
    const bool full = descending_ && exact;
    const auto notBelow = [&](const char* key, uint32_t) {
        const int c = full ? CdxCompareFull(key, keyLength_, pad_, searchKey)
                           : CdxComparePrefix(key, searchKey);
        return TagCompare(c) >= 0;
    };
    TPlace place;
    bool ok = FindFirst(descending_, notBelow, place);
    // A first match below the low bound moves the seek to the start of the range.
    if (ok && hasRange_ && !AtOrAboveLow(place.leaf.Key(place.index))) {
        ok = FindFirst(
            descending_, [&](const char* key, uint32_t) { return AtOrAboveLow(key); }, place);
    }
    // Entries whose record visible rejects are skipped in tag order; crossing the high bound ends
    // the seek.
    while (ok) {
        if (hasRange_ && !AtOrBelowHigh(place.leaf.Key(place.index))) {
            ok = false;
            break;
        }
        if (!visible || visible(place.leaf.RecNo(place.index))) break;
        ok = descending_ ? StepBackward(place) : StepForward(place);
    }
    if (!ok) {
        state_ = State::Eof;
        return false;
    }
    const char* key = place.leaf.Key(place.index);
    // The key must begin with the search key, and for an exact seek it must also equal it in full.
    // Example: searching "SMI" finds "SMITH" when exact is false but not when it is true. With
    // nearPos, a miss still leaves the cursor on the entry reached and returns false.
    const bool found = CdxComparePrefix(key, searchKey) == 0 &&
                       (!exact || CdxCompareFull(key, keyLength_, pad_, searchKey) == 0);
    if (!found && !nearPos) {
        state_ = State::Eof;
        return false;
    }
    place_ = std::move(place);
    Enter(place_);
    return found;
}

void TCdxTag::SetKeyRange(std::string low, std::string high, bool highByPrefix) {
    // Two empty bounds mean no range at all.
    if (low.empty() && high.empty()) {
        ClearKeyRange();
    } else {
        hasRange_ = true;
        low_ = std::move(low);
        high_ = std::move(high);
        // Bounds longer than a key are cut to the key length, since comparisons only see that many
        // bytes.
        if (low_.size() > static_cast<size_t>(keyLength_))
            low_.resize(static_cast<size_t>(keyLength_));
        if (high_.size() > static_cast<size_t>(keyLength_))
            high_.resize(static_cast<size_t>(keyLength_));
        highByPrefix_ = highByPrefix;
    }
    // The cursor then moves to the range's first entry, or to Eof when the range is empty.
    First();
}

bool TCdxTag::GoToEntry(std::string_view key, uint32_t recNo) {
    file_.Refresh();
    // The key is cut or padded with pad_ to the full length so it compares the way stored keys do.
    std::string full(key.substr(0, static_cast<size_t>(keyLength_)));
    full.resize(static_cast<size_t>(keyLength_), pad_);
    const auto atOrAfter = [&](const char* k, uint32_t r) {
        return CdxCompareEntry(k, r, full.data(), recNo, keyLength_) >= 0;
    };
    TPlace place;
    // exact holds only when this very key and record number is stored; otherwise the place is the
    // next entry in storage.
    const bool any = LowerBound(atOrAfter, place);
    const bool exact =
        any && CdxCompareEntry(place.leaf.Key(place.index), place.leaf.RecNo(place.index),
                               full.data(), recNo, keyLength_) == 0;
    bool ok = any;
    if (!exact && descending_) {
        // The entry after the gap in tag order is the one before it in storage.
        ok = any ? StepBackward(place) : StorageLast(place);
    }
    if (!ok) {
        state_ = State::Eof;
        return false;
    }
    if (hasRange_) {
        const char* at = place.leaf.Key(place.index);
        if (!AtOrAboveLow(at)) {
            // Below the range: the range's first entry follows.
            First();
            return false;
        }
        if (!AtOrBelowHigh(at)) {
            state_ = State::Eof;
            return false;
        }
    }
    place_ = std::move(place);
    Enter(place_);
    return exact;
}

void TCdxTag::ClearKeyRange() {
    hasRange_ = false;
    highByPrefix_ = false;
    low_.clear();
    high_.clear();
}

size_t TCdxTag::KeyCount() {
    file_.Refresh();
    TPlace place;
    size_t count = 0;
    if (!StorageFirst(place)) return 0;
    do {
        count += static_cast<size_t>(place.leaf.Count());
        // Setting the index to the leaf's last entry makes StepForward move on to the next
        // non-empty leaf, so each leaf is counted once.
        place.index = place.leaf.Count() - 1;
    } while (StepForward(place));
    return count;
}

// ---------------------------------------------------------------------------
// Key updates

bool TCdxTag::HasKey(const char* key) {
    file_.Refresh();
    // Compares key bytes only, so a match with any record number counts.
    const auto notBelow = [&](const char* k, uint32_t) {
        return std::memcmp(k, key, static_cast<size_t>(keyLength_)) >= 0;
    };
    TPlace place;
    return LowerBound(notBelow, place) &&
           std::memcmp(place.leaf.Key(place.index), key, static_cast<size_t>(keyLength_)) == 0;
}

void TCdxTag::DescendForUpdate(const char* key, uint32_t recNo, std::vector<TPathStep>& path,
                               TCdxNode& leaf) {
    path.clear();
    uint32_t offset = root_;
    TCdxNode node;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        ReadNode(offset, node);
        if (node.IsLeaf()) {
            // The leaf's path step has index -1 because a leaf has no child to name.
            path.push_back({offset, -1});
            leaf = std::move(node);
            return;
        }
        const int n = node.Count();
        if (n == 0) file_.Corrupted();
        // Takes the first child whose last entry is not below (key, recNo). Past every entry the
        // last child is taken, so a new largest entry goes into the rightmost leaf, and Rewrite
        // raises the parent entries above it.
        int i = 0;
        while (i < n - 1 &&
               CdxCompareEntry(node.Key(i), node.RecNo(i), key, recNo, keyLength_) < 0) {
            ++i;
        }
        path.push_back({offset, i});
        offset = node.Child(i);
    }
    file_.Corrupted();
}

void TCdxTag::InsertKey(const char* key, uint32_t recNo) {
    file_.Refresh();
    std::vector<TPathStep> path;
    TCdxNode leaf;
    DescendForUpdate(key, recNo, path, leaf);
    const int n = leaf.Count();
    int i = 0;
    int c = -1;
    while (i < n && (c = CdxCompareEntry(leaf.Key(i), leaf.RecNo(i), key, recNo, keyLength_)) < 0) {
        ++i;
    }
    // The same key and record number is already stored, so nothing changes.
    if (i < n && c == 0) return;
    leaf.Insert(i, key, recNo);
    // The rewrite starts at the leaf, which is the last step in path.
    Rewrite(path, static_cast<int>(path.size()) - 1, leaf, false);
}

bool TCdxTag::DeleteKey(const char* key, uint32_t recNo) {
    file_.Refresh();
    std::vector<TPathStep> path;
    TCdxNode leaf;
    DescendForUpdate(key, recNo, path, leaf);
    for (int i = 0; i < leaf.Count(); ++i) {
        if (CdxCompareEntry(leaf.Key(i), leaf.RecNo(i), key, recNo, keyLength_) == 0) {
            leaf.Erase(i);
            // merging is true so a leaf left thin by the removal can be joined with a neighbour.
            Rewrite(path, static_cast<int>(path.size()) - 1, leaf, true);
            return true;
        }
    }
    return false;
}

void TCdxTag::WriteNode(uint32_t offset, const TCdxNode& node) {
    char block[kCdxBlockSize];
    node.Encode(block, pad_);
    file_.WriteBlock(offset, block);
}

void TCdxTag::SetLeftLink(uint32_t offset, uint32_t left) {
    char block[kCdxBlockSize];
    // Only one link field changes, in a copy of the stored block, without decoding the node; bytes
    // 4 to 7 hold the left offset and bytes 8 to 11 the right offset.
    std::memcpy(block, file_.ReadBlock(offset), kCdxBlockSize);
    PutLE32(block + 4, left);
    file_.WriteBlock(offset, block);
}

void TCdxTag::SetRightLink(uint32_t offset, uint32_t right) {
    char block[kCdxBlockSize];
    std::memcpy(block, file_.ReadBlock(offset), kCdxBlockSize);
    PutLE32(block + 8, right);
    file_.WriteBlock(offset, block);
}

// Writes a changed node at path level `level` and carries the change upwards:
// splitting what does not fit, removing emptied nodes, merging thin ones with
// a neighbour under the same parent when merging, and keeping each parent
// entry equal to its child's last entry.
void TCdxTag::Rewrite(std::vector<TPathStep>& path, int level, TCdxNode& node, bool merging) {
    const uint32_t offset = path[static_cast<size_t>(level)].offset;
    // An emptied interior root becomes an empty leaf root, and an interior root with a single
    // child gives way to that child.
    if (level == 0) {
        if (!node.IsLeaf() && node.Count() == 0) {
            node = TCdxNode(keyLength_, true);
            node.attributes = kCdxRootNode | kCdxLeafNode;
        }
        if (!node.IsLeaf() && node.Count() == 1) {
            CollapseRoot(node);
            return;
        }
        if (node.Fits(pad_)) {
            WriteNode(offset, node);
        } else {
            Split(path, level, node);
        }
        return;
    }
    if (node.Count() == 0) {
        RemoveNode(path, level, node);
        return;
    }
    // A leaf's encoded size serves both questions below.
    const int leafBytes = node.IsLeaf() ? node.LeafBytes(0, node.Count(), pad_) : 0;
    // Leaves are measured against the 488 bytes shared by key-info entries and key bytes; interior
    // nodes are measured by Fits.
    if (node.IsLeaf() ? leafBytes > kCdxLeafSpace : !node.Fits(pad_)) {
        Split(path, level, node);
        return;
    }
    if (merging) {
        // A leaf is thin below a quarter of 488 bytes, and an interior node below a third of its
        // capacity. Example: key length 10 gives a capacity of 500 / 18 = 27, so 8 entries are
        // thin (24 < 27) and 9 are not.
        const bool thin = node.IsLeaf() ? leafBytes * 4 < kCdxLeafSpace
                                        : node.Count() * 3 < TCdxNode::InteriorCapacity(keyLength_);
        if (thin && TryMerge(path, level, node)) return;
    }
    WriteNode(offset, node);
    const int last = node.Count() - 1;
    // The node's last entry may have changed, so its parent entry is brought into line.
    UpdateParent(path, level - 1, node.Key(last), node.RecNo(last));
}

void TCdxTag::UpdateParent(std::vector<TPathStep>& path, int level, const char* key,
                           uint32_t recNo) {
    // key lies in the child node, which nothing here changes.
    const char* k = key;
    TCdxNode parent;
    for (; level >= 0; --level) {
        const TPathStep& step = path[static_cast<size_t>(level)];
        ReadNode(step.offset, parent);
        if (parent.IsLeaf() || step.index < 0 || step.index >= parent.Count()) file_.Corrupted();
        if (CdxCompareEntry(parent.Key(step.index), parent.RecNo(step.index), k, recNo,
                            keyLength_) == 0) {
            return;
        }
        parent.Set(step.index, k, recNo);
        WriteNode(step.offset, parent);
        // Only a change to the parent's last entry changes the grandparent's entry as well.
        if (step.index != parent.Count() - 1) return;
    }
}

void TCdxTag::Split(std::vector<TPathStep>& path, int level, TCdxNode& node) {
    const int n = node.Count();
    // Cut points: two halves when they fit, else as many full nodes as needed.
    std::vector<int> cuts;
    if (!node.IsLeaf()) {
        const int capacity = TCdxNode::InteriorCapacity(keyLength_);
        // Interior nodes are cut evenly into as many parts as the capacity requires. Example: 60
        // entries with a capacity of 27 make 3 parts, cut at 20 and 40.
        const int parts = (n + capacity - 1) / capacity;
        for (int k = 1; k < parts; ++k) cuts.push_back(n * k / parts);
    } else {
        const int best = node.BestLeafCut(pad_);
        if (best > 0) {
            cuts.push_back(best);
        } else {
            // When no two-way cut fits, each piece is filled greedily as far as 488 bytes allow,
            // and each piece takes at least one entry.
            int start = 0;
            while (start < n) {
                int end = start + 1;
                while (end < n && node.LeafBytes(start, end + 1, pad_) <= kCdxLeafSpace) ++end;
                if (end < n) cuts.push_back(end);
                start = end;
            }
        }
    }
    std::vector<TCdxNode> pieces(cuts.size() + 1);
    // Moving tails from the last cut backwards keeps the earlier cut indexes valid in node.
    for (size_t k = cuts.size(); k > 0; --k) {
        pieces[k] = TCdxNode(keyLength_, node.IsLeaf());
        node.MoveTail(cuts[k - 1], pieces[k]);
    }
    pieces[0] = std::move(node);

    std::vector<uint32_t> offsets(pieces.size());
    offsets[0] = path[static_cast<size_t>(level)].offset;
    // The first piece keeps its block, and the other pieces take consecutive new blocks.
    const uint32_t first = file_.AllocateBlocks(pieces.size() - 1);
    for (size_t k = 1; k < pieces.size(); ++k) {
        offsets[k] = first + static_cast<uint32_t>((k - 1) * kCdxBlockSize);
    }
    const uint32_t oldLeft = pieces[0].left;
    const uint32_t oldRight = pieces[0].right;
    // The pieces lose the root bit; at level 0 a new root is built above them.
    const uint16_t attributes = pieces[0].attributes & ~kCdxRootNode;
    for (size_t k = 0; k < pieces.size(); ++k) {
        pieces[k].attributes = attributes;
        pieces[k].left = k == 0 ? oldLeft : offsets[k - 1];
        pieces[k].right = k + 1 < pieces.size() ? offsets[k + 1] : oldRight;
    }
    // New blocks before any link to them.
    for (size_t k = pieces.size(); k-- > 0;) WriteNode(offsets[k], pieces[k]);
    // The old right neighbour now links back to the last piece.
    if (oldRight != kCdxNoNode) SetLeftLink(oldRight, offsets.back());

    if (level == 0) {
        TCdxNode root(keyLength_, false);
        root.attributes = kCdxRootNode;
        for (size_t k = 0; k < pieces.size(); ++k) {
            const int last = pieces[k].Count() - 1;
            root.Insert(static_cast<int>(k), pieces[k].Key(last), pieces[k].RecNo(last),
                        offsets[k]);
        }
        const uint32_t rootOffset = file_.AllocateBlocks(1);
        // The new root becomes level 0 of path, so if it splits in turn, Split finds its position
        // there.
        path.insert(path.begin(), TPathStep{rootOffset, 0});
        if (!root.Fits(pad_)) {
            // Too many pieces for one node: the new root splits in turn and
            // the level above it becomes the root.
            Rewrite(path, 0, root, false);
            return;
        }
        // The node first, then the header: a crash in between leaves the
        // header on a whole tree, never on a block not yet written.
        WriteNode(rootOffset, root);
        SetRoot(rootOffset);
        return;
    }
    const TPathStep& up = path[static_cast<size_t>(level - 1)];
    TCdxNode parent;
    ReadNode(up.offset, parent);
    if (parent.IsLeaf() || up.index < 0 || up.index >= parent.Count()) file_.Corrupted();
    // The parent entry for the original node now names the first piece's last entry, and entries
    // for the other pieces follow it in order.
    int last = pieces[0].Count() - 1;
    parent.Set(up.index, pieces[0].Key(last), pieces[0].RecNo(last));
    for (size_t k = 1; k < pieces.size(); ++k) {
        last = pieces[k].Count() - 1;
        parent.Insert(up.index + static_cast<int>(k), pieces[k].Key(last), pieces[k].RecNo(last),
                      offsets[k]);
    }
    // The parent has grown by one entry for each new piece and may split in turn.
    Rewrite(path, level - 1, parent, false);
}

void TCdxTag::RemoveNode(std::vector<TPathStep>& path, int level, TCdxNode& node) {
    // The emptied node is taken out of the sibling chain on both sides before its parent entry is
    // erased.
    if (node.left != kCdxNoNode) SetRightLink(node.left, node.right);
    if (node.right != kCdxNoNode) SetLeftLink(node.right, node.left);
    const TPathStep& up = path[static_cast<size_t>(level - 1)];
    TCdxNode parent;
    ReadNode(up.offset, parent);
    if (parent.IsLeaf() || up.index < 0 || up.index >= parent.Count()) file_.Corrupted();
    parent.Erase(up.index);
    // The parent lost an entry, so it may now be empty or thin as well.
    Rewrite(path, level - 1, parent, true);
}

bool TCdxTag::TryMerge(std::vector<TPathStep>& path, int level, TCdxNode& node) {
    const uint32_t offset = path[static_cast<size_t>(level)].offset;
    const TPathStep& up = path[static_cast<size_t>(level - 1)];
    TCdxNode parent;
    ReadNode(up.offset, parent);
    if (parent.IsLeaf() || up.index < 0 || up.index >= parent.Count()) file_.Corrupted();
    const int idx = up.index;

    uint32_t leftOffset;
    TCdxNode merged;
    TCdxNode right;
    int leftIndex;
    // Merging happens only with a sibling under the same parent: the right sibling when the next
    // parent entry points to it, otherwise the left sibling.
    if (idx + 1 < parent.Count() && parent.Child(idx + 1) == node.right) {
        ReadNode(node.right, right);
        merged = node;
        leftOffset = offset;
        leftIndex = idx;
    } else if (idx > 0 && parent.Child(idx - 1) == node.left) {
        ReadNode(node.left, merged);
        right = node;
        leftOffset = node.left;
        leftIndex = idx - 1;
    } else {
        return false;
    }
    if (merged.IsLeaf() != right.IsLeaf()) return false;
    const uint32_t rightRight = right.right;
    // All of right's entries go after merged's; when they do not fit, nothing is written and the
    // caller writes node unmerged.
    right.MoveTail(0, merged);
    if (!merged.Fits(pad_)) return false;
    merged.right = rightRight;
    if (rightRight != kCdxNoNode) SetLeftLink(rightRight, leftOffset);
    WriteNode(leftOffset, merged);
    const int last = merged.Count() - 1;
    parent.Set(leftIndex, merged.Key(last), merged.RecNo(last));
    // The merged node keeps the left block, and the right node's parent entry is dropped.
    parent.Erase(leftIndex + 1);
    Rewrite(path, level - 1, parent, true);
    return true;
}

void TCdxTag::CollapseRoot(TCdxNode& root) {
    // Goes down while nodes have a single entry, so the new root is the first node with more than
    // one entry, or a leaf.
    uint32_t child = root.Child(0);
    TCdxNode node;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        ReadNode(child, node);
        if (node.IsLeaf() || node.Count() != 1) {
            node.attributes |= kCdxRootNode;
            // A root has no siblings, so both links are cleared.
            node.left = node.right = kCdxNoNode;
            WriteNode(child, node);
            SetRoot(child);
            return;
        }
        child = node.Child(0);
    }
    file_.Corrupted();
}
