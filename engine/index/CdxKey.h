#pragma once
// Index keys as bytes. Every key of a tag has the tag's fixed key length and
// compares as unsigned bytes (memcmp), equal keys being ordered by record
// number. What the bytes hold depends on the tag's key type:
//   'C' text, blank-padded; logical values are the one-byte texts "T"/"F";
//   'N' the IEEE 754 double, big-endian, with the sign bit set for zero and
//       positive values and every bit inverted for negative values, so that
//       byte order is numeric order;
//   'D' the Julian day number as a double, encoded as 'N' (blank date = 0);
//   'T' a date-time as FoxPro keys it: the day number with the time of day
//       as fraction, encoded as 'N' (blank = 0);
//   'I' a FoxPro integer field: four bytes, big-endian, with the sign bit
//       inverted, so that byte order is numeric order.
// Leaf nodes leave out trailing pad bytes: blanks for 'C', zero bytes for
// the binary types.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/expr/KeyVariant.h"

constexpr int kCdxMaxKeyLength = 240;

// The key type under which a tag stores an expression's key type: 'L' keys
// are character keys.
inline char CdxStoredKeyType(char expressionKeyType) {
    switch (expressionKeyType) {
        case 'N':
        case 'D':
        case 'I':
        case 'T':
            return expressionKeyType;
        default:
            return 'C';
    }
}

inline char CdxPadByte(char keyType) {
    return keyType == 'C' || keyType == 'L' ? ' ' : '\0';
}

// Eight bytes for a number; -0 is stored as 0.
void CdxEncodeNumber(double value, char* out);
double CdxDecodeNumber(const char* key);
// Four bytes for an integer key (the value rounded and held to 32 bits).
void CdxEncodeInteger(double value, char* out);
int32_t CdxDecodeInteger(const char* key);
// A key of a binary key type ('N', 'D', 'T', 'I') as the number it holds;
// REQUIRES: the key holds the type's full width (8 bytes, 4 for 'I').
double CdxDecodeBinaryKey(const char* key, char keyType);

// The key bytes (exactly keyLength) of an expression value for a tag of the
// given key type: text is cut or blank-padded, an empty value gives pad
// bytes. "Variant types mismatch for compare" when the value's kind does not
// belong to the key type.
// A value with a null flag takes one byte more: 0x80 before the key of a
// value, 0x00 before pad bytes for null.
void CdxEncodeKey(const TKeyVariant& value, char keyType, int keyLength, std::string& out);
constexpr char kCdxNotNull = static_cast<char>(0x80);
constexpr char kCdxNull = 0x00;

// A search key (seek, key range) made from the dataset's text: for 'C' the
// text without trailing blanks, cut to the key length (it may be shorter
// than the key: it then matches keys by their beginning); for 'N' the number
// the text holds (also 'I'); for 'D' a date as "yyyymmdd" or "dd.mm.yyyy"
// (blank or unreadable text: the empty date); for 'T' such a date with an
// optional time "hh:mm[:ss]" after a blank or "T". Search keys of the binary
// types are full keys.
std::string CdxSearchKey(std::string_view text, char keyType, int keyLength);

// Compares the beginning of a full key with a (possibly shorter) search key:
// <0 when the key is below it, 0 when the key begins with it, >0 above.
int CdxComparePrefix(const char* key, std::string_view search);

// Like CdxComparePrefix, but a key that begins with the search key and goes
// on with bytes other than pad bytes is above it ("ABC" > "AB").
int CdxCompareFull(const char* key, int keyLength, char pad, std::string_view search);

// Full keys and record numbers in index order.
int CdxCompareEntry(const char* keyA, uint32_t recA, const char* keyB, uint32_t recB,
                    int keyLength);
