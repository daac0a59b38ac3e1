#pragma once
// A complete check of one tag, for tests and the table tool: walks every
// level of the tree and, given the table, every record. Reports, without
// raising, each fault found:
// - nodes that cannot be read or decoded, nodes reached twice, trees deeper
//   than any valid one;
// - root and leaf marks, empty non-root nodes, leaf key-info layouts whose
//   masks and widths disagree, free-space fields that differ from the space
//   the entries leave;
// - sibling links that do not match the node order of each level (both
//   directions, -1 at both ends);
// - parent entries that are not their child's last entry;
// - entries out of order (key, then record number);
// - with a table: entries for record numbers outside it, records present
//   twice or missing, entries whose key differs from the record's key,
//   records in the tag that fail the FOR expression. A unique tag must hold
//   each key once, each pointing at a record with that key; as updates of a
//   unique tag do not bring back a key another record still has, keys
//   missing from a unique tag are not faults.

#include <cstddef>
#include <string>
#include <vector>

class TCdxTag;
class TIndexRecordSource;

// source may be nullptr (structure only); the record checks also need the
// tag's compiled expression. At most maxProblems are listed.
std::vector<std::string> CheckCdxTag(TCdxTag& tag, TIndexRecordSource* source,
                                     size_t maxProblems = 50);
