#pragma once
// Creating a tag in a compound index file from all records of a table. The
// caller closes the table's index files first and reopens them afterwards
// (no tag is active while one is built).
//
// A file name without extension gets ".ndx"; only ".cdx" (any case) makes a
// compound index, any other extension raises "Could not create file %s". An
// empty tag name raises "Cannot find index tag %s". A missing file, or one
// not larger than 512 bytes, is created new. A tag of the same name is
// replaced. Unique tags (duplicates not allowed) keep the lowest record
// number of each key.

#include <string>

class TIndexKeyCompiler;
class TIndexRecordSource;

void AddIndexTag(const std::string& fileName, const std::string& tagName,
                 const std::string& keyExpression, const std::string& forExpression,
                 bool duplicatesAllowed, bool descending, bool shared, TIndexKeyCompiler& compiler,
                 TIndexRecordSource& source);
