/*
 * Converts a tag header between its fields and the 1024-byte block on disk. Encode zeroes the
 * block, writes the fixed integers, and puts the key expression at pool offset 0 with the FOR
 * expression right after the key's terminating zero. Decode reads the same fields back, finds each
 * expression through its own stored offset and length, and then checks the root offset and key
 * length against the file size.
 */
#include "engine/index/CdxTagHeader.h"

#include <algorithm>
#include <cstring>

#include "engine/base/ByteOrder.h"
#include "engine/index/CdxKey.h"

namespace {

// The zero-terminated text at pool offset within the pool, at most length
// bytes; an offset outside the pool gives an empty text.
std::string PoolText(const char* pool, uint16_t offset, uint16_t length) {
    if (offset >= TCdxTagHeader::kPoolSize) return {};
    // The stored length counts the terminating zero, so memchr usually stops first; the limit also
    // keeps the read inside the pool, e.g. offset 500 with length 20 reads at most 12 bytes.
    const size_t limit = std::min<size_t>(length, TCdxTagHeader::kPoolSize - offset);
    const char* start = pool + offset;
    const void* zero = std::memchr(start, 0, limit);
    return std::string(start, zero ? static_cast<const char*>(zero) - start : limit);
}

}  // namespace

bool TCdxTagHeader::ExpressionsFit() const {
    // The 2 is for the two terminating zeros: expressions of 300 and 210 bytes take exactly 512.
    return keyExpression.size() + forExpression.size() + 2 <= kPoolSize;
}

void TCdxTagHeader::Encode(char* out) const {
    // Zeroing first supplies both terminating zeros and leaves the unwritten fields, such as the
    // collation name, as zero.
    std::memset(out, 0, kSize);
    PutLE32(out + 0, root);
    PutLE32(out + 4, freeList);
    PutLE32(out + 8, changeCounter);
    PutLE16(out + 12, keyLength);
    out[14] = static_cast<char>(options);
    out[15] = static_cast<char>(signature);
    PutLE16(out + 502, descending ? 1 : 0);
    const auto keySize = static_cast<uint16_t>(keyExpression.size() + 1);
    // An empty FOR expression still takes its one zero byte, so its stored length is 1.
    const auto forSize =
        static_cast<uint16_t>(forExpression.empty() ? 1 : forExpression.size() + 1);
    PutLE16(out + 504, keySize);
    PutLE16(out + 506, forSize);
    PutLE16(out + 508, 0);
    PutLE16(out + 510, keySize);
    char* pool = out + kPoolOffset;
    std::memcpy(pool, keyExpression.data(), keyExpression.size());
    // For a key expression "NAME", keySize is 5, so the FOR text starts at pool offset 5.
    std::memcpy(pool + keySize, forExpression.data(), forExpression.size());
}

bool TCdxTagHeader::Decode(const char* in, int64_t fileSize, std::string* problem) {
    root = GetLE32(in + 0);
    freeList = GetLE32(in + 4);
    changeCounter = GetLE32(in + 8);
    keyLength = GetLE16(in + 12);
    options = static_cast<uint8_t>(in[14]);
    signature = static_cast<uint8_t>(in[15]);
    descending = GetLE16(in + 502) != 0;
    const char* pool = in + kPoolOffset;
    // Decode follows the stored offsets rather than assuming Encode's layout, so either expression
    // may sit anywhere in the pool.
    keyExpression = PoolText(pool, GetLE16(in + 508), GetLE16(in + 510));
    forExpression = PoolText(pool, GetLE16(in + 504), GetLE16(in + 506));
    const char* reason = nullptr;
    // The first failing check gives the reason; the fields above are filled in even when the
    // header is refused.
    if (root == 0) {
        reason = "root offset is 0";
    } else if (root % 512 != 0) {
        reason = "root offset is not a multiple of 512";
    } else if (static_cast<int64_t>(root) + 512 > fileSize) {
        reason = "root offset is past the end of the file";
    } else if (keyLength == 0 || keyLength > kCdxMaxKeyLength) {
        reason = "key length is 0 or above 240";
    }
    if (reason && problem) *problem = reason;
    return reason == nullptr;
}
