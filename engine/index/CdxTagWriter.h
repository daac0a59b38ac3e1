#pragma once
// Writes a new tag's B-tree bottom-up from keys already in index order: leaf
// nodes left to right, each filled to capacity (488 bytes of key-info entries
// and key bytes), then each interior level above them, all in new blocks at
// the end of the file. No keys give one empty root leaf.

#include <cstdint>

class TCdxFile;
class TCdxKeySorter;

// Returns the root node's offset. pad is the key type's trailing byte.
uint32_t CdxWriteSortedKeys(TCdxFile& file, const TCdxKeySorter& keys, int keyLength, char pad);
