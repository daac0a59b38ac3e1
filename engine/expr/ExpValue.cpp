/*
 * Maps a type code to its display name; the table follows TExpType's order, and codes outside 0 to
 * 10 give "Invalid Value".
 */
#include "engine/expr/ExpValue.h"

const char* ExpTypeName(int code) {
    static const char* const kNames[] = {"Unknown", "Empty",   "Any",    "Text",
                                         "Number",  "Integer", "Date",   "DateTime",
                                         "Boolean", "Memo",    "Pointer"};
    if (code < 0 || code > 10) return "Invalid Value";
    return kNames[code];
}
