#pragma once
// An index tag as the program describes it in one line of six fields
// separated by ";", each trimmed: index file; tag name; key expression;
// for-expression (empty: none); duplicates flag; order. The tag is unique when
// the fifth field begins with "u" or "U", descending when the sixth begins with
// "d" or "D"; anything else (empty included) allows duplicates and ascends.

#include <string>
#include <string_view>
#include <vector>

class TDbfDataSet;

struct TTagDescription {
    std::string file;
    std::string tag;
    std::string key;
    std::string forExpression;
    bool unique = false;
    bool descending = false;
};

// Missing trailing fields count as empty. Raises Exception "Неверное описание
// индекса: %s" for fewer than three or more than six fields, or an empty file,
// tag or key.
TTagDescription ParseTagDescription(std::string_view text);

// Makes the tag on the open dataset (its AddIndexTag; a relative file lies
// in the table's folder).
void AddIndexTag(TDbfDataSet& dataSet, const TTagDescription& description);

// Makes the index files of the descriptions anew on the open, exclusive dataset:
// each index file they name is deleted, then every tag is made in their
// order. The dataset should have no index files open.
void RebuildIndexFiles(TDbfDataSet& dataSet, const std::vector<TTagDescription>& descriptions);
std::vector<TTagDescription> ParseTagDescriptions(const std::vector<std::string>& texts);
