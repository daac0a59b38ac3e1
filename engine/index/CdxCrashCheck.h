#pragma once
// The check an index file gets when a program that wrote to it ended without
// closing it (see TCdxCleanClose): cheap enough for every open after a
// crash, it finds what a write cut short leaves behind.
//
// - Every tag holds one key per record that passes its FOR expression
//   (deleted records included): the key count is compared with the record
//   count, and the FOR expressions are evaluated in one scan of the table
//   only when some tag has one. A unique tag may hold fewer keys (it does
//   not take a key again that another record still holds), never more.
// - Each record whose write may have been half done has its present key, at
//   its record number, in every tag it qualifies for; so a record written
//   whose keys were not yet moved is found even though the count is right.
// - When a record write was under way, a key update may have been cut short
//   between the writes of two nodes: the structure of every tag is checked
//   in full (CheckCdxTag without the table: links, order, parent entries).
// - Walking a tag's leaves reads every leaf, so broken sibling links and
//   unreadable leaves raise "Index file %s is corrupted" here.
//
// - When the tags may be out of step anywhere (a write whose keys could not
//   be entered, a rebuild cut short), full is set: every tag gets the
//   complete check against the table (CheckCdxTag with the table). A file
//   that the caller's repair rebuilt passes it, and the mark goes.
//
// Returns what is wrong (empty when nothing is): the tag name and the fault.

#include <cstdint>
#include <string>
#include <vector>

class TCdxFile;
class TIndexRecordSource;

std::string CdxCrashCheck(TCdxFile& file, TIndexRecordSource& source,
                          const std::vector<uint32_t>& records, bool full = false);
