// Tables written by an independent xBase implementation read back exactly as
// its manifests say: every record, every field, every memo.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/table/DbfTestSupport.h"
#include "tests/engine/table/TestJson.h"
#include "engine/text/DbfDate.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/text/DbfText.h"

namespace {

// Opens the table read-only and compares it with its manifest in three steps: header and record
// lengths, then each field's name, type, width and decimals, then each listed record's deleted
// flag and values. The record count and field count are asserted, so a mismatch there stops the
// check before the records are read.
void CheckAgainstManifest(const std::string& table, const std::string& manifestName) {
    const TestJson manifest = TestJson::ParseFile(DbfTestDataPath("dbf/" + manifestName));
    TDbfRecordFile t;
    t.Open(DbfTestDataPath("dbf/" + table), true, false);
    EXPECT_EQ(t.HeaderLength(), manifest["header_len"].number);
    EXPECT_EQ(t.RecordLength(), manifest["record_len"].number);
    ASSERT_EQ(t.RecordCount(), manifest["reccount"].number);
    const auto& fields = manifest["fields"].items;
    ASSERT_EQ(t.FieldCount(), static_cast<int>(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        const TDbfField& f = t.Field(static_cast<int>(i));
        EXPECT_EQ(f.name, fields[i]["name"].text);
        EXPECT_EQ(std::string(1, f.type), fields[i]["type"].text);
        EXPECT_EQ(f.width, fields[i]["len"].number);
        EXPECT_EQ(f.decimals, fields[i]["dec"].number);
    }
    int failures = 0;
    for (const TestJson& rec : manifest["records"].items) {
        const int recNo = static_cast<int>(rec["recno"].number);
        ASSERT_TRUE(t.Go(recNo));
        auto& r = t.Current();
        EXPECT_EQ(r.Deleted(), rec["deleted"].boolean) << recNo;
        for (const auto& [name, value] : rec["values"].members) {
            // Entries ending in "_bytes" are not fields; they give a memo's stored size and are
            // checked with the memo itself.
            if (name.size() > 6 && name.substr(name.size() - 6) == "_bytes") continue;
            const int index = r.FieldIndex(name);
            std::string got, want;
            switch (t.Field(index).type) {
                case 'C':
                    // Character and memo text is stored in the code page selected by true and is
                    // converted to UTF-8 before comparing.
                    got = StoredToUtf8(r.GetFormatted(index), true);
                    want = value.text;
                    break;
                case 'M': {
                    const std::string memo = r.GetMemo(index);
                    got = StoredToUtf8(memo, true);
                    while (!got.empty() && got.back() == ' ')
                        got.pop_back();  // as the manifest shows it
                    want = value.text;
                    if (rec["values"].Has(name + "_bytes")) {
                        EXPECT_EQ(memo.size(), rec["values"][name + "_bytes"].number) << recNo;
                    }
                    break;
                }
                case 'N':
                case 'F':
                    // Numbers are compared as doubles, and got and want are filled in only when
                    // they differ, so that the common check below reports the mismatch.
                    if (r.GetNumber(index) != value.number) {
                        got = std::to_string(r.GetNumber(index));
                        want = value.text;
                    }
                    break;
                case 'L':
                    got = r.GetLogical(index) ? "true" : "false";
                    want = value.boolean ? "true" : "false";
                    break;
                case 'D': {
                    const int32_t day = r.GetDate(index);
                    // An empty date reads as 0 and is compared as empty text.
                    got = day == 0 ? "" : TDbfDate::ToDtos(day);
                    want = value.text;
                    break;
                }
                default:
                    // FAIL returns from the whole check, so a field of another type ends it there.
                    FAIL() << "unexpected type";
            }
            // Every mismatch is counted, but only the first 19 are reported, to keep a broken
            // table from flooding the output.
            if (got != want && ++failures < 20) {
                ADD_FAILURE() << table << " record " << recNo << " " << name << ": got '" << got
                              << "' want '" << want << "'";
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(DbfFixture, PriceSmall) {
    CheckAgainstManifest("price_small.dbf", "price_small.manifest.json");
}
TEST(DbfFixture, PriceMedium) {
    CheckAgainstManifest("price_medium.dbf", "price_medium.manifest.json");
}
TEST(DbfFixture, MemoTable) {
    CheckAgainstManifest("memo.dbf", "memo.manifest.json");
}

}  // namespace
