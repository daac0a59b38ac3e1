/*
 * Decides after a writer ended without closing whether the index file still matches its table, and
 * returns the first fault found as "tag: message", or an empty string. With full set, each tag
 * that has an expression gets a complete check. Otherwise each tag's key count is compared with
 * the number of records it should hold. When records are listed, every tree's structure is also
 * checked, and each listed record is looked up in each non-unique tag.
 */
#include "engine/index/CdxCrashCheck.h"

#include <algorithm>

#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxTag.h"
#include "engine/index/IndexKeyExpression.h"
#include "engine/index/IndexRecordSource.h"

namespace {

// Whether the tag holds key at recNo.
// (One descent on key and record number; the tags have no key range here.)
bool HoldsEntry(TCdxTag& tag, const std::string& key, uint32_t recNo) {
    return tag.GoToEntry(key, recNo);
}

}  // namespace

std::string CdxCrashCheck(TCdxFile& file, TIndexRecordSource& source,
                          const std::vector<uint32_t>& records, bool full) {
    // Tags without a compiled expression cannot be matched against records and are skipped here.
    // One problem per tag is enough to stop.
    if (full) {
        for (int t = 0; t < file.TagCount(); ++t) {
            if (!file.Tag(t).Expression()) continue;
            const std::vector<std::string> problems = CheckCdxTag(file.Tag(t), &source, 1);
            if (!problems.empty()) return file.Tag(t).Name() + ": " + problems.front();
        }
        return {};
    }
    int count = source.RecordCount();
    // With no FOR expression and an exclusive file, every record should have one key in every tag.
    std::vector<size_t> expected(static_cast<size_t>(file.TagCount()), static_cast<size_t>(count));
    bool anyFor = false;
    for (int t = 0; t < file.TagCount(); ++t) {
        anyFor = anyFor || (file.Tag(t).Expression() && file.Tag(t).Expression()->HasFor());
    }
    // In a shared file the scan also gives the count as it is now.
    if (anyFor || file.Shared()) {
        std::fill(expected.begin(), expected.end(), 0);
        count = 0;
        source.ScanRecords([&](int recNo, std::string_view record) {
            // After the scan, count is the last record number seen, which is the table size as it
            // is now.
            count = recNo;
            for (int t = 0; t < file.TagCount(); ++t) {
                TIndexKeyExpression* expression = file.Tag(t).Expression();
                // A tag with no expression is expected to hold every record.
                if (!expression || expression->ForResult(record, recNo)) {
                    ++expected[static_cast<size_t>(t)];
                }
            }
        });
    }
    for (int t = 0; t < file.TagCount(); ++t) {
        TCdxTag& tag = file.Tag(t);
        const size_t keys = tag.KeyCount();
        const size_t want = expected[static_cast<size_t>(t)];
        // A unique tag keeps one entry per key, so it may hold fewer keys than records but never
        // more.
        if (tag.Unique() ? keys > want : keys != want) {
            return tag.Name() + ": " + std::to_string(keys) + " keys for " + std::to_string(want) +
                   " records";
        }
    }

    // A key update cut short may leave a node written and its parent or
    // neighbour not: the tree's structure is checked in full.
    if (!records.empty()) {
        for (int t = 0; t < file.TagCount(); ++t) {
            const std::vector<std::string> problems = CheckCdxTag(file.Tag(t), nullptr, 1);
            if (!problems.empty()) return file.Tag(t).Name() + ": " + problems.front();
        }
    }

    std::string record;
    std::string key;
    TKeyVariant value;
    for (uint32_t recNo : records) {
        // A record number past the table's end was never written, so there is nothing to look up.
        if (recNo < 1 || recNo > static_cast<uint32_t>(count)) continue;  // never written
        source.ReadRecord(static_cast<int>(recNo), record);
        for (int t = 0; t < file.TagCount(); ++t) {
            TCdxTag& tag = file.Tag(t);
            TIndexKeyExpression* expression = tag.Expression();
            // A unique tag may rightly lack a record's key when another record holds it, so only
            // non-unique tags are looked up.
            if (!expression || tag.Unique()) continue;
            if (!expression->ForResult(record, static_cast<int>(recNo))) continue;
            expression->Key(record, static_cast<int>(recNo), value);
            CdxEncodeKey(value, expression->KeyType(), tag.KeyLength(), key);
            if (!HoldsEntry(tag, key, recNo)) {
                return tag.Name() + ": record " + std::to_string(recNo) + " has no key";
            }
        }
    }
    // Every count, structure and lookup check passed.
    return {};
}
