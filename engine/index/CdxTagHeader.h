#pragma once
// The 1024-byte header of a tag in a compound index file (the structural tag
// at offset 0 and every tag at the offset its directory entry names).
//
//   0  root node offset          4  free-list pointer      8  change counter
//  12  key length (2)           14  options               15  signature (1)
// 494  collation name (8)      502  descending (2)
// 504  offset of the FOR expression in the pool (2)   506  its length + 1
// 508  offset of the key expression in the pool (2)   510  its length + 1
// 512  expression pool: key expression, 0, FOR expression, 0
// All integers little-endian. Encode writes the layout this engine uses;
// Decode accepts any header another writer may produce and refuses only
// what makes the tag unusable.

#include <cstddef>
#include <cstdint>
#include <string>

struct TCdxTagHeader {
    static constexpr size_t kSize = 1024;
    static constexpr size_t kPoolOffset = 512;
    static constexpr size_t kPoolSize = 512;

    enum Options : uint8_t {
        kUnique = 0x01,
        kHasFor = 0x08,
        kCompact = 0x20,
        kCompound = 0x40,
        kStructural = 0x80,
    };

    uint32_t root = 0;
    uint32_t freeList = 0;
    uint32_t changeCounter = 0;
    uint16_t keyLength = 0;
    uint8_t options = kCompact | kCompound;
    uint8_t signature = 1;
    bool descending = false;
    std::string keyExpression;
    std::string forExpression;

    bool Unique() const { return options & kUnique; }
    bool Structural() const { return options & kStructural; }

    // Whether both expressions fit the pool with their terminating zeros.
    bool ExpressionsFit() const;
    // REQUIRES: ExpressionsFit(). Writes kSize bytes.
    void Encode(char* out) const;
    // Reads kSize bytes. False, with a reason, when the header cannot belong
    // to a usable tag of a file of fileSize bytes: a root offset of 0, not a
    // multiple of 512 or not inside the file, a key length of 0 or above 240.
    bool Decode(const char* in, int64_t fileSize, std::string* problem);
};
